#include "platform/plugins/window_manager/window_manager.h"

#include "platform/plugins/window_manager/x11_net_wm_state.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>

namespace platform {

namespace {
const QByteArray kAboveAtom = "_NET_WM_STATE_ABOVE";
const QByteArray kSkipTaskbarAtom = "_NET_WM_STATE_SKIP_TASKBAR";
}

WindowManager::WindowManager(QWidget* view, QObject* parent) : QObject(parent), window_(view ? view->window() : nullptr) {
  Q_ASSERT(window_);
  for (QTimer* timer : {&moveSettle_, &resizeSettle_}) {
    timer->setSingleShot(true);
    timer->setInterval(kSettleMs);
  }
  connect(&moveSettle_, &QTimer::timeout, this, [this] { emit moved(bounds()); });
  connect(&resizeSettle_, &QTimer::timeout, this, [this] { emit resized(bounds()); });
  window_->installEventFilter(this);
}

WindowManager::~WindowManager() {
  if (window_) window_->removeEventFilter(this);
}

QWidget* WindowManager::window() const { return window_; }

QFuture<void> WindowManager::waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) {
  QWidget* w = window_;
  if (options.transparentBackground) {
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_NoSystemBackground);
  }
  if (options.titleBarHidden) setFrameless(true);
  if (options.alwaysOnTop) setAlwaysOnTop(*options.alwaysOnTop);
  if (options.title) setTitle(*options.title);
  if (options.backgroundColor) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, *options.backgroundColor);
    w->setPalette(palette);
    w->setAutoFillBackground(!options.transparentBackground);
  }
  if (options.minimumSize) setMinimumSize(*options.minimumSize);
  if (options.maximumSize) setMaximumSize(*options.maximumSize);
  if (options.size) w->resize(*options.size);
  w->winId();  // the native window exists from here on
  if (options.skipTaskbar) setSkipTaskbar(*options.skipTaskbar);
  if (options.center) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
  }

  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QMetaObject::invokeMethod(
      this,
      [promise, ready = std::move(ready)] {
        if (ready) ready();
        promise->finish();
      },
      Qt::QueuedConnection);
  return future;
}

void WindowManager::show() {
  window_->show();
  window_->raise();
}

void WindowManager::hide() { window_->hide(); }

void WindowManager::focus() {
  if (window_->isMinimized()) window_->showNormal();
  if (!window_->isVisible()) window_->show();
  window_->raise();
  window_->activateWindow();
}

void WindowManager::blur() {
  if (QWidget* focus = window_->focusWidget()) focus->clearFocus();
  window_->lower();
}

void WindowManager::minimize() { window_->showMinimized(); }
void WindowManager::maximize() { window_->showMaximized(); }

void WindowManager::unmaximize() {
  if (window_->isMaximized()) window_->showNormal();
}

void WindowManager::restore() {
  if (window_->isMinimized() || window_->isMaximized() || window_->isFullScreen()) window_->showNormal();
}

bool WindowManager::isVisible() const { return window_->isVisible() && !window_->isMinimized(); }
bool WindowManager::isMaximized() const { return window_->isMaximized(); }
bool WindowManager::isMinimized() const { return window_->isMinimized(); }
bool WindowManager::isFocused() const { return window_->isActiveWindow(); }

void WindowManager::close() { window_->close(); }

void WindowManager::destroy() {
  // Closing the main window tears down the engine that owns this plug-in, so the close runs on
  // the next turn of the event loop, once the caller's call has returned.
  QMetaObject::invokeMethod(
      window_,
      [self = QPointer<WindowManager>(this)] {
        if (!self || !self->window_) return;
        self->destroying_ = true;
        self->window_->close();
        if (self) self->destroying_ = false;
      },
      Qt::QueuedConnection);
}

void WindowManager::setPreventClose(bool prevent) { preventClose_ = prevent; }

bool WindowManager::startDragging() {
  QWindow* handle = window_->windowHandle();
  return handle && handle->startSystemMove();
}

bool WindowManager::startResizing(Qt::Edges edges) {
  QWindow* handle = window_->windowHandle();
  return handle && handle->startSystemResize(edges);
}

void WindowManager::setAlwaysOnTop(bool onTop) {
  alwaysOnTop_ = onTop;
  if (window_->windowHandle()) applyStates(window_->windowHandle()->isVisible());
}

void WindowManager::setOpacity(double value) {
  opacity_ = std::clamp(value, 0.0, 1.0);
  window_->setWindowOpacity(*opacity_);
  setNetWmWindowOpacity(window_->windowHandle(), *opacity_);
}

double WindowManager::opacity() const { return opacity_.value_or(1.0); }

void WindowManager::setSkipTaskbar(bool skip) {
  skipTaskbar_ = skip;
  if (window_->windowHandle()) applyStates(window_->windowHandle()->isVisible());
}

void WindowManager::applyStates(bool mapped) {
  QWindow* handle = window_->windowHandle();
  window_->setProperty(kPinnedAboveProperty, alwaysOnTop_);
  setNetWmState(handle, kAboveAtom, alwaysOnTop_, mapped);
  setNetWmState(handle, kSkipTaskbarAtom, skipTaskbar_, mapped);
}

void WindowManager::setFrameless(bool frameless) {
  if (window_->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  const bool wasVisible = window_->isVisible();
  window_->setWindowFlag(Qt::FramelessWindowHint, frameless);  // re-creates a shown window, hidden
  if (wasVisible) window_->show();
}

void WindowManager::setTitle(const QString& title) { window_->setWindowTitle(title); }

QRect WindowManager::bounds() const { return window_->frameGeometry(); }

void WindowManager::setBounds(const QRect& rect) {
  const QSize frameExtra = window_->frameGeometry().size() - window_->geometry().size();
  window_->move(rect.topLeft());  // for a top-level widget, the frame's position
  window_->resize(rect.size() - frameExtra);
}

void WindowManager::setMinimumSize(const QSize& size) { window_->setMinimumSize(size); }

void WindowManager::setMaximumSize(const QSize& size) {
  // QWIDGETSIZE_MAX is the largest size Qt accepts; larger asks mean "no limit".
  window_->setMaximumSize(size.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
}

void WindowManager::onStateChange(Qt::WindowStates before) {
  const Qt::WindowStates now = window_->windowState();
  if (!(before & Qt::WindowMaximized) && (now & Qt::WindowMaximized)) emit maximized();
  if ((before & Qt::WindowMaximized) && !(now & Qt::WindowMaximized)) emit unmaximized();
  if (!(before & Qt::WindowMinimized) && (now & Qt::WindowMinimized)) emit minimized();
  if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) emit restored();
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_->windowHandle()) {
    // The window manager may drop the state of a window that was just hidden after we set it
    // for the next map; asking again once the window is on screen settles that race.
    if (event->type() == QEvent::Expose && statesAfterMap_ && window_->windowHandle()->isExposed()) {
      statesAfterMap_ = false;
      applyStates(true);
    }
    return false;
  }
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Close:
      if (destroying_) return false;
      emit closeRequested();
      if (preventClose_) {
        event->ignore();
        return true;
      }
      return false;
    case QEvent::Show:
      // The window manager drops _NET_WM_STATE on unmap; put the hints back before the map.
      if (QWindow* handle = window_->windowHandle()) {
        applyStates(false);
        if (opacity_) setNetWmWindowOpacity(handle, *opacity_);
        handle->removeEventFilter(this);  // installed once per native window
        handle->installEventFilter(this);
        statesAfterMap_ = true;
      }
      return false;
    case QEvent::WindowActivate:
      emit focused();
      return false;
    case QEvent::WindowDeactivate:
      emit blurred();
      return false;
    case QEvent::WindowStateChange:
      onStateChange(static_cast<QWindowStateChangeEvent*>(event)->oldState());
      return false;
    case QEvent::Move:
      emit moving(bounds());
      moveSettle_.start();
      return false;
    case QEvent::Resize:
      emit resizing(bounds());
      resizeSettle_.start();
      return false;
    default:
      return false;
  }
}

}  // namespace platform
