// The main window as the capture surface over the whole virtual desktop, and back.
#include <QApplication>
#include <QBackingStore>
#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "host/host_window.h"
#include "host/native_trace.h"
#include "host/native_window_id.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/engine/monitor_dpi.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "platform/system/input_grab.h"
#include "platform/system/resident_pages.h"
#include "platform/system/window_list.h"

namespace host {
namespace {

using common::Json;

const QString kMinimized = QStringLiteral("CAPTURE_WINDOW_MINIMIZED");
const QString kMinimizedMessage = QStringLiteral("Unable to restore the capture window from minimized state.");

// Logical rectangles in device pixels of the screen they are on.
QRect toDevice(const QRect& rect, qreal ratio) {
  return QRect(qRound(rect.x() * ratio), qRound(rect.y() * ratio), qRound(rect.width() * ratio),
               qRound(rect.height() * ratio));
}

Json rectToMap(const QRect& r) {
  return Json{{"left", static_cast<std::int64_t>(r.x())},
              {"top", static_cast<std::int64_t>(r.y())},
              {"width", static_cast<std::int64_t>(r.width())},
              {"height", static_cast<std::int64_t>(r.height())}};
}

QString rectGroup(const char* label, const QRect& r) {
  return QStringLiteral("%1=[%2,%3,%4,%5]")
      .arg(QLatin1String(label))
      .arg(r.x())
      .arg(r.y())
      .arg(r.x() + r.width())
      .arg(r.y() + r.height());
}

QRect virtualDesktop() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->virtualGeometry() : QRect();
}

}  // namespace

common::Expected<Json> HostWindow::displayTopology() const {
  const QRect desktop = virtualDesktop();
  if (desktop.width() < 1 || desktop.height() < 1) {
    return common::Error{QStringLiteral("noVirtualDesktop"),
                         QStringLiteral("the virtual desktop is %1x%2").arg(desktop.width()).arg(desktop.height()), nullptr};
  }
  Json displays = Json::array();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const qreal ratio = screen->devicePixelRatio();
    const auto dpi = static_cast<std::int64_t>(platform::monitorDpi(screen));
    displays.push_back(Json{{"id", screen->name().toStdString()},
                            {"bounds", rectToMap(toDevice(screen->geometry(), ratio))},
                            {"workArea", rectToMap(toDevice(screen->availableGeometry(), ratio))},
                            {"dpiX", dpi > 0 ? dpi : 96},
                            {"dpiY", dpi > 0 ? dpi : 96}});
  }
  return Json{{"virtualBounds", rectToMap(toDevice(desktop, devicePixelRatioF()))}, {"displays", displays}};
}

bool HostWindow::restoreFromMinimized() {
  if (!isMinimized()) {
    return true;
  }
  writeNativeTrace("capture window minimized; restoring before capture");
  setWindowState(windowState() & ~Qt::WindowMinimized);
  if (!isMinimized()) {
    hide();
    return true;
  }
  writeNativeTrace("capture window remained minimized after restore");
  return false;
}

void HostWindow::prepareCaptureWindow(const platform::MethodReply& reply) {
  if (!restoreFromMinimized()) {
    return reply.error(kMinimized, kMinimizedMessage);
  }
  const bool wasShown = isVisible();
  hide();
  // Let the unmap reach the server before the app grabs the desktop.
  QGuiApplication::sync();
  // A window shown until now is left as it is until its frame is off the screen: the surface is
  // made of it when the bounds are set.
  if (!wasShown) warmSurfaceStore();
  reply.success();
}

void HostWindow::captureLikely() {
  // The hotkey was pressed: the app asks for the surface in a moment. A hidden window gets it
  // ready now; one on the screen is made the surface once the app has hidden it.
  if (captureMode_ || isVisible()) return;
  warmSurfaceStore();
  // Given back after a quiet period, should no capture come.
  if (!surfaceStoreTimer_.isActive() && surfaceStoreBytes() > kSurfaceStoreRestingBytes)
    surfaceStoreTimer_.start(kSurfaceStoreQuietMs, this);
}

void HostWindow::makeSurfaceWindow() {
  // No window manager between the map and the first paint: it would reparent and map a frame
  // first, and the view is exposed only after that. New flags re-create the native window.
  const Qt::WindowFlags surfaceFlags =
      savedFlags_ | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
  if (windowFlags() != surfaceFlags) setWindowFlags(surfaceFlags);
  if (surfaceWindowKept_) return;
  // A window that was shown before keeps the decoration margins and server position of its old
  // frame; a fresh native window starts from the surface's own geometry. It is opaque: the frozen
  // desktop covers all of it, and an alpha window has every paint cleared first and needs a
  // converted copy of the grab behind it.
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    setAttribute(Qt::WA_TranslucentBackground, false);
    translucentOutsideCapture_ = true;
  }
  destroy(true, true);
  QWidget::create();
  surfaceWindowKept_ = true;
}

void HostWindow::warmSurfaceStore() {
  // The native window and store the surface paints into are made now, before the desktop is
  // grabbed: a store made new (after a start or a quiet period) has its pages faulted in on pool
  // threads meanwhile, not during the first frame.
  if (captureMode_ || isVisible()) return;
  // A surface kept from the last capture still has its flags: the normal ones are saved already.
  if (!surfaceFlagsKept_) savedFlags_ = windowFlags();
  makeSurfaceWindow();
  // Hidden with the surface's flags until the capture's bounds are set or the window is shown.
  surfaceFlagsKept_ = true;
  QBackingStore* store = backingStore();
  const QSize desktop = virtualDesktop().size();
  if (store == nullptr || desktop.isEmpty() || store->size() == desktop) return;
  store->resize(desktop);
  auto* image = dynamic_cast<QImage*>(store->paintDevice());
  if (image == nullptr || image->isNull()) return;
  // Faulting pages in changes no contents: a store replaced meanwhile comes to no harm.
  auto* bits = const_cast<uchar*>(image->constBits());  // constBits: a shared image is not copied
  const auto bytes = std::size_t(image->sizeInBytes());
  QThreadPool::globalInstance()->start([bits, bytes] {
    platform::system::makePagesResidentInParts(bits, bytes, false, kSurfaceStoreWarmParts);
  });
}

void HostWindow::setCaptureWindowBounds(const platform::MethodReply& reply) {
  if (pendingBoundsReply_) {
    return reply.error(QStringLiteral("CAPTURE_BUSY"), QStringLiteral("Capture window is already preparing."));
  }
  const QRect desktop = virtualDesktop();
  if (desktop.width() < 1 || desktop.height() < 1) {
    return reply.error(QStringLiteral("CAPTURE_MONITOR_FAILED"),
                       QStringLiteral("Unable to get the virtual desktop bounds."));
  }
  if (!restoreFromMinimized()) {
    return reply.error(kMinimized, kMinimizedMessage);
  }
  if (!captureMode_) {
    savedFrame_ = geometry();
    // A surface made hidden (by the preparation or kept from the last capture) has its flags
    // already: the normal ones are saved.
    if (!surfaceFlagsKept_) savedFlags_ = windowFlags();
    // Size limits set for the normal window do not bind the surface.
    savedMinimumSize_ = minimumSize();
    savedMaximumSize_ = maximumSize();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    captureMode_ = true;
    // Windows shown or pinned during the capture (the palette of a colour pick) go over it too.
    qApp->installEventFilter(this);
  }
  captureTarget_ = desktop;
  surfaceStoreTimer_.stop();
  const bool wasVisible = isVisible();
  if (wasVisible) {
    const Qt::WindowFlags surfaceFlags =
        savedFlags_ | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
    if (windowFlags() != surfaceFlags) setWindowFlags(surfaceFlags);
    showWithoutActivating();
  } else {
    makeSurfaceWindow();
  }
  surfaceFlagsKept_ = false;
  pendingBoundsReply_ = reply;
  refitBudget_ = kRefitBudget;
  refitCaptureWindow();
  captureFillStep();
}

bool HostWindow::refitCaptureWindow() {
  platform::EngineView* engineView = view();
  if (!captureMode_ || engineView == nullptr) {
    return false;
  }
  setGeometry(captureTarget_);
  keepCaptureBelowPinnedWindows();
  engineView->setGeometry(0, 0, width(), height());
  engineView->show();
  engineView->repaint();
  return viewFillsCaptureWindow();
}

QRect HostWindow::windowRect() const {
  // An unmapped window has no frame; Qt still answers the margins of the last one it had. A
  // frameless window has none either, and right after it is mapped Qt may answer a frame of 1 x 1
  // until the window manager's first configure arrives.
  return isVisible() && !windowFlags().testFlag(Qt::FramelessWindowHint) ? frameGeometry() : geometry();
}

bool HostWindow::viewFillsCaptureWindow() const {
  const platform::EngineView* engineView = view();
  if (!captureMode_ || engineView == nullptr) {
    return false;
  }
  const QRect window = windowRect();
  const QPoint clientOrigin = mapToGlobal(QPoint(0, 0));
  const QPoint viewOrigin = engineView->mapToGlobal(QPoint(0, 0));
  return window == captureTarget_ && size() == captureTarget_.size() && clientOrigin == viewOrigin &&
         engineView->size() == size();
}

void HostWindow::captureFillStep() {
  captureFillTimer_.stop();
  if (!pendingBoundsReply_) {
    return;
  }
  if (viewFillsCaptureWindow()) {
    const platform::MethodReply reply = *pendingBoundsReply_;
    pendingBoundsReply_.reset();
    reply.success();
    return;
  }
  writeNativeTrace(QStringLiteral("capture bounds mismatch: ") + describeCaptureBounds());
  if (captureMode_ && refitBudget_-- > 0) {
    refitCaptureWindow();
    captureFillTimer_.start(kCaptureFillIntervalMs, this);
    return;
  }
  const platform::MethodReply reply = *pendingBoundsReply_;
  pendingBoundsReply_.reset();
  reply.error(QStringLiteral("CAPTURE_BOUNDS_FAILED"),
              QStringLiteral("Unable to fill the virtual desktop with the engine view. ") + describeCaptureBounds());
}

void HostWindow::cancelCapturePreparation() {
  captureFillTimer_.stop();
  if (pendingBoundsReply_) {
    const platform::MethodReply reply = *pendingBoundsReply_;
    pendingBoundsReply_.reset();
    reply.error(QStringLiteral("CAPTURE_CANCELLED"), QStringLiteral("Capture window preparation cancelled."));
  }
}

QString HostWindow::describeCaptureBounds() const {
  const platform::EngineView* engineView = view();
  const QRect child = engineView ? QRect(engineView->mapToGlobal(QPoint(0, 0)), engineView->size()) : QRect(0, 0, 0, 0);
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  return rectGroup("target", captureTarget_) + QLatin1Char(' ') + rectGroup("window", windowRect()) +
         QLatin1Char(' ') + rectGroup("client", rect()) + QLatin1Char(' ') + rectGroup("child", child) +
         QStringLiteral(" clientOrigin=[%1,%2]").arg(origin.x()).arg(origin.y());
}

void HostWindow::restoreCaptureWindowFrame(bool keepVisible) {
  cancelCapturePreparation();
  if (inputGrab_) inputGrab_->release();
  if (!keepVisible) {
    hide();
  }
  if (captureMode_) {
    captureMode_ = false;
    qApp->removeEventFilter(this);
    const bool visible = isVisible();
    // Back to the frame and the stacking it had before the capture, topmost state included. A
    // hidden window keeps the surface's flags until it is next shown: setting them re-creates the
    // native window, which the next capture would then make again.
    if (visible) setWindowFlags(savedFlags_);
    else surfaceFlagsKept_ = true;
    setMinimumSize(savedMinimumSize_);
    setMaximumSize(savedMaximumSize_);
    setGeometry(savedFrame_);
    if (visible) {
      showWithoutActivating();
    } else {
      keepHiddenSurfaceStore();
    }
  }
}

void HostWindow::keepHiddenSurfaceStore() {
  // A hidden window keeps the backing store of its last paint: the surface's desktop-sized shared
  // buffer (33 MB at 4K), whose pages the next capture's first frame then finds resident.
  const qint64 bytes = surfaceStoreBytes();
  if (bytes > kSurfaceStoreBudgetBytes) releaseHiddenSurfaceStore();
  else if (bytes > kSurfaceStoreRestingBytes) surfaceStoreTimer_.start(kSurfaceStoreQuietMs, this);
}

qint64 HostWindow::surfaceStoreBytes() const {
  const QBackingStore* store = backingStore();
  return store ? qint64(store->size().width()) * store->size().height() * 4 : 0;
}

void HostWindow::releaseHiddenSurfaceStore() {
  surfaceStoreTimer_.stop();
  if (captureMode_ || isVisible()) return;
  // The next paint sizes it again.
  QBackingStore* store = backingStore();
  if (store != nullptr && store->size() != size()) {
    store->resize(size());
  }
}

void HostWindow::setVisible(bool visible) {
  // Shown as the normal window again: with the flags and the translucent window it had before
  // the captures.
  if (visible && !captureMode_ && surfaceFlagsKept_ && !isVisible()) {
    surfaceFlagsKept_ = false;
    // The new native window would otherwise place its frame, not its client area, where the
    // client was.
    const QRect client = geometry();
    setWindowFlags(savedFlags_);
    setGeometry(client);
  }
  if (visible && !captureMode_ && translucentOutsideCapture_ && !isVisible()) {
    translucentOutsideCapture_ = false;
    setAttribute(Qt::WA_TranslucentBackground, true);
    destroy(true, true);
    QWidget::create();
  }
  QWidget::setVisible(visible);
}

void HostWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!captureMode_) surfaceWindowKept_ = false;
}

void HostWindow::showWithoutActivating() {
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  show();
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  keepCaptureBelowPinnedWindows();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool stackingMayChange =
      event->type() == QEvent::Show ||
      (event->type() == QEvent::DynamicPropertyChange &&
       static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == platform::kPinnedAboveProperty);
  if (stackingMayChange && watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
    // After the event, once the window is mapped and its pin applied.
    QTimer::singleShot(0, this, &HostWindow::keepCaptureBelowPinnedWindows);
  }
  return QWidget::eventFilter(watched, event);
}

void HostWindow::keepCaptureBelowPinnedWindows() {
  if (!captureMode_ || !isVisible()) return;
  QSet<platform::system::WindowList::WindowId> pinned;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const bool pinnedAbove = widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
                             widget->property(platform::kPinnedAboveProperty).toBool();
    if (widget != this && widget->isVisible() && pinnedAbove) {
      pinned.insert(static_cast<platform::system::WindowList::WindowId>(nativeWindowId(widget)));
    }
  }
  if (pinned.isEmpty()) return;
  if (!windowList_) {
    windowList_ = std::make_unique<platform::system::WindowList>();
  }
  // The stacking list runs from the bottom up: the first pinned window found is the lowest. The
  // surface is not managed, so it is stacked directly, below that window's frame.
  for (const platform::system::WindowList::WindowId id : windowList_->stackingOrder()) {
    if (pinned.contains(id)) {
      // Our own raise and map requests must reach the server before the restack does.
      QGuiApplication::sync();
      if (const common::Expected<void> stacked = windowList_->stackUnmanagedBelow(
              static_cast<platform::system::WindowList::WindowId>(nativeWindowId(this)), id);
          !stacked) {
        writeNativeTrace(QStringLiteral("capture surface restack failed: ") + stacked.error().message);
      }
      return;
    }
  }
}

void HostWindow::grabCaptureInput() {
  if (!inputGrab_) inputGrab_ = std::make_unique<platform::system::InputGrab>();
  if (const common::Expected<void> taken = inputGrab_->take(static_cast<std::uint32_t>(nativeWindowId(this))); !taken) {
    writeNativeTrace(QStringLiteral("capture surface: ") + taken.error().message);
  }
}

void HostWindow::presentCaptureFrame(platform::MethodReply reply, int attemptsLeft) {
  if (viewFillsCaptureWindow()) {
    engine_->setNextFrameCallback([this, reply, attemptsLeft] {
      if (viewFillsCaptureWindow()) {
        show();
        raise();
        activateWindow();
        keepCaptureBelowPinnedWindows();
        grabCaptureInput();
        reply.success();
        // While the user selects, the runtimes a dock's tool may ask for open, should the start's
        // own opening not have come yet.
        if (inference_) inference_->preload();
      } else if (attemptsLeft <= 0) {
        reply.error(QStringLiteral("CAPTURE_VIEW_BOUNDS_FAILED"),
                    QStringLiteral("Engine view changed size before presentation."));
      } else {
        refitCaptureWindow();
        presentCaptureFrame(reply, attemptsLeft - 1);
      }
    });
    requestPresentFrame();
    return;
  }
  if (attemptsLeft < 1) {
    return reply.error(QStringLiteral("CAPTURE_VIEW_BOUNDS_FAILED"),
                       QStringLiteral("Engine view did not fill the capture window."));
  }
  refitCaptureWindow();
  presentCaptureFrame(reply, attemptsLeft - 1);
}

void HostWindow::requestPresentFrame() {
  platform::EngineView* engineView = view();
  // A mapped surface already shows its content: a one-pixel frame is enough to complete the
  // frame callback, where a full repaint of a 4K surface costs tens of milliseconds.
  if (engineView != nullptr && engineView->isVisible()) {
    engineView->repaint(QRect(0, 0, 1, 1));
  } else {
    engine_->forceRedraw();
  }
}

void HostWindow::presentRestoredFrame(const platform::MethodReply& reply) {
  platform::EngineView* engineView = view();
  if (engineView == nullptr) {
    return reply.error(QStringLiteral("RESTORED_VIEW_UNAVAILABLE"),
                       QStringLiteral("Engine view is unavailable while restoring the window."));
  }
  engineView->setGeometry(rect());
  engineView->show();
  engineView->repaint();
  engine_->setNextFrameCallback([this, reply] {
    show();
    raise();
    activateWindow();
    reply.success();
  });
  engine_->forceRedraw();
}

}  // namespace host
