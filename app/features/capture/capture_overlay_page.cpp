#include "app/features/capture/capture_overlay_page.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "app/core/annotation/annotation_undo_keys.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/image_file_job.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/selection_layer.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_crop_render.h"
#include "app/features/capture/pin/pinned_snapshot_card.h"
#include "app/features/capture/dock/capture_overlay_dock.h"
#include "app/features/capture/widgets/color_rail.h"
#include "app/features/capture/widgets/display_control.h"
#include "app/features/capture/widgets/overlay_top_bar.h"
#include "app/features/capture/widgets/shortcut_bar.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/glass_backdrop.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

constexpr int kChromeInset = 13;
constexpr int kDisplayRightInset = 14;
constexpr int kRailRightInset = 14;
const QString kNoSelection = QStringLiteral("请先拖出选区。");

bool isModifier(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

HotkeyKeyEvent keyEventFrom(const QKeyEvent& event, bool repeat) {
  HotkeyKeyEvent out;
  if (repeat) out.type = HotkeyEventType::keyRepeat;
  else out.type = event.type() == QEvent::KeyPress ? HotkeyEventType::keyDown : HotkeyEventType::keyUp;
  out.key.key = event.key();
  out.key.keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  return out;
}

QImage loadDecoded(QString path) { return ScreenCaptureService::loadImage(path); }

}  // namespace

CaptureOverlayPage::CaptureOverlayPage(CaptureController& controller, SettingsController* settings, Prefs* prefs,
                                       DockWorkspaceController* dockWorkspaces, QWidget* parent)
    : QWidget(parent), controller_(controller), settings_(settings), prefs_(prefs) {
  // Not an opaque widget: the engine view under it must paint too, its frames are what the
  // host's presentation waits for.
  setFocusPolicy(Qt::StrongFocus);
  CaptureOverlayAnnotationsDependencies annotations;
  annotations.prefs = prefs_ ? &prefs_->store() : nullptr;
  annotations.notify = [this](const QString& message) { showToast(message); };
  annotations.pickColor = [this](AnnotationColorPickerRequest request) { pickAnnotationColor(std::move(request)); };
  annotations.paletteSamples = [this] { return paletteSamples(); };
  annotations.chooseStickyImage = [this]() -> QCoro::Task<std::optional<QString>> {
    if (!hooks_.chooseStickyImage) co_return std::nullopt;
    co_return co_await hooks_.chooseStickyImage();
  };
  annotations_ = new CaptureOverlayAnnotations(std::move(annotations), this);
  connect(annotations_, &CaptureOverlayAnnotations::changed, this, &CaptureOverlayPage::onAnnotationsChanged);
  layer_ = new SelectionLayer(this);
  glass_ = new GlassBackdrop(this, [this](QPainter& p, const QRect& area) { paintBehindGlass(p, area); });
  topBar_ = new OverlayTopBar(settings_, this);
  shortcutBar_ = new ShortcutBar(settings_, this);
  if (dockWorkspaces) {
    // Its widgets are made with the first selection: none of it is in the first frame.
    CaptureOverlayDock::Hooks hooks;
    hooks.onItemTap = [this](const QString& id) { onDockItemTap(id); };
    hooks.showToast = [this](const QString& message, bool error) { showToast(message, error); };
    hooks.shortcutFor = [this](const QString& action) {
      return settings_ ? settings_->state().shortcutFor(action) : std::nullopt;
    };
    dock_ = new CaptureOverlayDock(this, *dockWorkspaces, prefs_, std::move(hooks));
    connect(dock_, &CaptureOverlayDock::configuringChanged, this, [this](bool on) {
      shortcutBar_->setVisible(!on);
      syncContextBar();
    });
  }
  rail_ = new ColorRail({[this](const ColorRailSample& sample) {
                           if (platform::Clipboard* clipboard = controller_.clipboard()) clipboard->setText(sample.clipboardText());
                           showToast(QStringLiteral("已复制颜色与坐标参数。"));
                         },
                         [this] {
                           railClosed_ = true;
                           updateRail();
                         }},
                        this);
  rail_->hide();
  if (settings_) connect(settings_, &SettingsController::stateChanged, this, [this] { pushLayer(), layoutChrome(); });
  connect(&controller_, &CaptureController::stateChanged, this, &CaptureOverlayPage::onState);
  onState(controller_.state());
  pushLayer();
}

void CaptureOverlayPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The host gives the keyboard to the engine's view on every activation; while the overlay is up
  // the keys that reach the view (or its window) are the overlay's.
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (!keyRoutes_.contains(ancestor)) {
      ancestor->installEventFilter(this);
      keyRoutes_.append(ancestor);
    }
  }
}

bool CaptureOverlayPage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isVisible() &&
      std::find(keyRoutes_.cbegin(), keyRoutes_.cend(), watched) != keyRoutes_.cend()) {
    // Only keys whose focus is on what holds the page (or nowhere): the page's own keys reach it
    // directly, and a page over it (the colour picker) keeps its own.
    QWidget* focus = QApplication::focusWidget();
    if (focus && !keyRoutes_.contains(focus)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) keyPressEvent(key);
    else keyReleaseEvent(key);
    return key->isAccepted();
  }
  return QWidget::eventFilter(watched, event);
}

CaptureOverlayPage::~CaptureOverlayPage() {
  // Only a page that was on screen: one that never showed its first frame pinned nothing.
  if (frameReadyNotified_) leaveDesktopPin();
}

void CaptureOverlayPage::onState(const CaptureState& state) {
  if (state.imagePath && *state.imagePath != sourcePath_) loadImage(*state.imagePath);
  if (!displayControl_ && state.geometry) {
    // The grab's bitmap is the virtual desktop at its physical size: nothing to ask the display.
    displayControl_ = new DisplayControl(1, state.geometry->bitmapSize.toSize(), this);
    displayControl_->show();
    updateDisplayControl();
    layoutChrome();
  }
}

std::optional<CaptureOverlayPage::FocusedDisplay> CaptureOverlayPage::focusedDisplay() const {
  const std::optional<CaptureSessionGeometry>& geometry = controller_.state().geometry;
  if (!geometry || width() <= 0 || height() <= 0) return std::nullopt;
  const CaptureDisplayTopology& topology = geometry->topology;
  const CaptureDisplayBounds& desktop = topology.virtualBounds;
  if (desktop.width <= 0 || desktop.height <= 0) return std::nullopt;
  // Page units to the grab's pixels and back.
  const double sx = width() / double(desktop.width);
  const double sy = height() / double(desktop.height);
  const QPointF at = selection_ ? selection_->center() : cursorPosition_;
  const std::optional<qsizetype> index = topology.displayIndexAt(desktop.left + at.x() / sx, desktop.top + at.y() / sy);
  if (!index) return std::nullopt;
  const CaptureDisplayBounds& bounds = topology.displays[*index].bounds;
  const QRectF area((bounds.left - desktop.left) * sx, (bounds.top - desktop.top) * sy, bounds.width * sx,
                    bounds.height * sy);
  return FocusedDisplay{int(*index) + 1, QSize(int(bounds.width), int(bounds.height)), area & QRectF(rect())};
}

QRectF CaptureOverlayPage::focusedDisplayArea() const {
  const std::optional<FocusedDisplay> display = focusedDisplay();
  return display && !display->area.isEmpty() ? display->area : QRectF(rect());
}

void CaptureOverlayPage::updateDisplayControl() {
  if (!displayControl_) return;
  const std::optional<FocusedDisplay> display = focusedDisplay();
  if (!display) return;
  const int before = displayControl_->panelSize().width();
  displayControl_->setDisplay(display->number, display->size);
  if (displayControl_->panelSize().width() != before)
    displayControl_->placePanel(QPoint(width() - kDisplayRightInset - displayControl_->panelSize().width(), kChromeInset));
}

void CaptureOverlayPage::loadImage(const QString& path) {
  sourcePath_ = path;
  // The grab's pixels, straight from memory: no decode before the first frame.
  sourceImage_ = controller_.screens().desktopImage(path);
  if (sourceImage_.isNull()) loadImageFromFile(path);
  pushLayer();
  update();
  glass_->contentChanged();
}

QCoro::Task<void> CaptureOverlayPage::loadImageFromFile(QString path) {
  QPointer<CaptureOverlayPage> self(this);
  ScreenCaptureService* screens = &controller_.screens();
  try {
    co_await screens->desktopFileWritten(path);
    const QImage image = co_await QtConcurrent::run(&loadDecoded, path);
    if (!self || controller_.state().imagePath != path) co_return;
    if (image.isNull()) throw CaptureError(QStringLiteral("截图文件无法解析"));
    sourceImage_ = image;
    pushLayer();
    update();
    glass_->contentChanged();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("Screenshot source decode failed: ") + captureErrorText(e));
  }
}

CaptureImageMapping CaptureOverlayPage::mapping() const {
  const QSizeF imageSize = sourceImage_.isNull() ? QSizeF(0, 0) : QSizeF(sourceImage_.size());
  return CaptureImageMapping::forImage(imageSize, QSizeF(size()), controller_.state().geometry);
}

void CaptureOverlayPage::pushLayer() {
  CaptureOverlayAnnotations& a = *annotations_;
  SelectionLayerInputs in;
  in.selection = selection_;
  in.marks = a.marks();
  in.activeTool = a.activeToolId();
  in.markSelectionMode = a.markSelectionMode();
  in.selectedMarkId = a.selectedMarkId();
  in.moveSelectionHeld = moveSelectionHeld_;
  in.currentStyle = a.currentAnnotationStyle();
  if (settings_) in.selectionStyle = settings_->state().captureSelectionStyle;
  in.sourceBitmap = sourceImage_;
  in.sourceImage = sourceImage_;
  in.polylineFinishRequest = polylineFinishRequests_;
  in.stickyImages = stickyTemplateImages();
  in.onSelectionChanged = [this](std::optional<QRectF> r) { setSelection(r); };
  in.onCursorMoved = [this](QPointF p) {
    cursorPosition_ = p;
    updateRail();
    if (!selection_) updateDisplayControl();
  };
  in.onAddMark = [&a](const Mark& m) { a.addMark(m); };
  in.onSelectMark = [&a](std::optional<Mark> m) { a.selectMark(m); };
  in.onDeleteSelectedMark = [&a] { a.deleteSelectedMark(); };
  in.onUpdateMarkText = [&a](const QString& id, const QString& text) { a.updateMarkText(id, text); };
  in.onPolylineActiveChanged = [this](bool active) { polylineDraftActive_ = active; };
  layer_->setInputs(std::move(in));
  updateDock();
}

void CaptureOverlayPage::setSelection(std::optional<QRectF> selection) {
  if (!selection && dock_) dock_->selectionCleared();
  selection_ = selection;
  pushLayer();
  syncContextBar();
  updateRail();
  updateDisplayControl();
}

void CaptureOverlayPage::layoutChrome() {
  layer_->setGeometry(rect());
  topBar_->placePanel(QPoint(kChromeInset, kChromeInset));
  shortcutBar_->placePanel(QPoint(kChromeInset, height() - kChromeInset - shortcutBar_->panelSize().height()));
  if (displayControl_)
    displayControl_->placePanel(
        QPoint(width() - kDisplayRightInset - displayControl_->panelSize().width(), kChromeInset));
  topBar_->raise();
  shortcutBar_->raise();
  if (displayControl_) displayControl_->raise();
  updateDock();
  if (pinCard_) pinCard_->raise();
}

void CaptureOverlayPage::resizeEvent(QResizeEvent*) {
  // The page now covers the desktop: the pointer is where it is, before it first moves.
  cursorPosition_ = QPointF(mapFromGlobal(QCursor::pos()));
  updateDisplayControl();
  layoutChrome();
}

void CaptureOverlayPage::updateRail() {
  const bool shown = selection_ && selection_->contains(cursorPosition_) && !railClosed_;
  rail_->setVisible(shown);
  if (!shown) return;
  rail_->setView(sourceImage_, QSizeF(size()), cursorPosition_, *selection_);
  rail_->move(width() - kRailRightInset - ColorRail::kWidth, (height() - rail_->height()) / 2);
  rail_->raise();
}

void CaptureOverlayPage::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (sourceImage_.isNull()) {
    p.fillRect(event->rect(), Qt::black);
    return;
  }
  // Only the exposed parts are copied, each on its own: the chrome in the corners repaints a few
  // small rectangles whose bounding box is nearly the whole desktop.
  const double sx = sourceImage_.width() / double(std::max(1, width()));
  const double sy = sourceImage_.height() / double(std::max(1, height()));
  for (const QRect& exposed : event->region())
    p.drawImage(exposed, sourceImage_,
                QRectF(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy));
  if (!frameReadyNotified_) {
    frameReadyNotified_ = true;
    // After this frame has reached the window.
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      controller_.notifyOverlayFrameReady();
      // Off the first frame's path: what the context bar offers.
      QTimer::singleShot(0, this, [this] {
        annotations_->loadCustomColors();
        annotations_->loadRecentStickyTemplates();
      });
      if (dock_) dock_->afterFirstFrame();
      // The glass blurs what is behind it only now: the first frame does not wait for it.
      glass_->setReady(true);
    });
  }
}

void CaptureOverlayPage::paintBehindGlass(QPainter& painter, const QRect& area) {
  if (sourceImage_.isNull() || width() <= 0 || height() <= 0) return;
  const double sx = sourceImage_.width() / double(width());
  const double sy = sourceImage_.height() / double(height());
  painter.drawImage(QRectF(area), sourceImage_, QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
  layer_->render(&painter, area.topLeft(), QRegion(area), QWidget::DrawChildren);
}

void CaptureOverlayPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The surface is activated by the host after the first frame: the keys are the page's.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !layer_->textEditor()) setFocus(Qt::ActiveWindowFocusReason);
}

bool CaptureOverlayPage::event(QEvent* event) {
  // Tab and arrows belong to the overlay, not to focus moves.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

QList<LogicalKey> CaptureOverlayPage::heldKeys(const QKeyEvent& event) const {
  QList<LogicalKey> held;
  for (int key : heldKeys_)
    if (key != event.key()) held.append(LogicalKey{key});
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const std::pair<Qt::KeyboardModifier, int> mapping[] = {{Qt::ControlModifier, Qt::Key_Control},
                                                          {Qt::AltModifier, Qt::Key_Alt},
                                                          {Qt::ShiftModifier, Qt::Key_Shift},
                                                          {Qt::MetaModifier, Qt::Key_Meta}};
  for (const auto& [modifier, key] : mapping)
    if (modifiers.testFlag(modifier) && key != event.key()) held.append(LogicalKey{key});
  return held;
}

void CaptureOverlayPage::keyPressEvent(QKeyEvent* event) {
  // X11 repeats a held key as release and press with one time stamp.
  const bool repeat = event->isAutoRepeat() || lastRelease_ == std::pair<int, quint64>(event->key(), event->timestamp());
  const HotkeyKeyEvent key = keyEventFrom(*event, repeat);
  const QList<LogicalKey> held = heldKeys(*event);
  if (!isModifier(event->key())) heldKeys_.insert(event->key());
  if (onKey(key, held, event->key()) || undoByKey(*event)) event->accept();
  else event->ignore();
}

// After the shortcut table, which may bind the same keys to another action.
bool CaptureOverlayPage::undoByKey(const QKeyEvent& event) {
  if (!controller_.state().imagePath || isAnnotationTextInputFocused()) return false;
  const std::optional<AnnotationUndoKey> step = annotationUndoKey(event);
  if (!step) return false;
  // What the dock's undo and redo items do.
  if (*step == AnnotationUndoKey::undo) annotations_->undo();
  else annotations_->redo();
  return true;
}

void CaptureOverlayPage::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  lastRelease_ = {event->key(), event->timestamp()};
  heldKeys_.remove(event->key());
  const HotkeyKeyEvent key = keyEventFrom(*event, false);
  if (onKey(key, heldKeys(*event), event->key())) event->accept();
  else event->ignore();
}

bool CaptureOverlayPage::matches(const QString& actionId, const HotkeyKeyEvent& key, const QList<LogicalKey>& held) const {
  const SettingsState state = settings_ ? settings_->state() : SettingsState{};
  try {
    return HotkeyDescriptor::matchesEvent(state.shortcutFor(actionId), key, held);
  } catch (const HotkeyParseException&) {
    return false;  // a stored text that no longer parses binds nothing
  }
}

bool CaptureOverlayPage::onKey(const HotkeyKeyEvent& key, const QList<LogicalKey>& held, int qtKey) {
  if (controller_.state().imagePath == std::nullopt) return false;
  const bool down = key.type == HotkeyEventType::keyDown;
  if (key.type == HotkeyEventType::keyUp && matches(QStringLiteral("capture.moveSelection"), key, held)) {
    moveSelectionHeld_ = false;
    pushLayer();
    return true;
  }
  if (!down) return false;
  if (qtKey == Qt::Key_Escape && annotations_->activeToolId() == QStringLiteral("polyline") && polylineDraftActive_) {
    ++polylineFinishRequests_;
    pushLayer();
    return true;
  }
  if ((qtKey == Qt::Key_Delete || qtKey == Qt::Key_Backspace) && !isAnnotationTextInputFocused() &&
      annotations_->selectedMarkId()) {
    const Mark* selected = annotations_->selectedMark();
    if (selected && selected->type != MarkType::sticky) {
      annotations_->deleteSelectedMark();
      return true;
    }
  }
  if (matches(QStringLiteral("capture.cancel"), key, held)) {
    cancel();
    return true;
  }
  if (matches(QStringLiteral("capture.moveSelection"), key, held)) {
    moveSelectionHeld_ = true;
    pushLayer();
    return true;
  }
  if (matches(QStringLiteral("capture.complete"), key, held) || matches(QStringLiteral("capture.copy"), key, held)) {
    confirm();
    return true;
  }
  if (matches(QStringLiteral("capture.save"), key, held)) {
    saveSelection();
    return true;
  }
  if (matches(QStringLiteral("capture.pin"), key, held)) {
    pinSelection();
    return true;
  }
  if (matches(QStringLiteral("capture.translate"), key, held)) {
    handOff(DesktopWindowKind::translation, std::nullopt, std::nullopt);
    return true;
  }
  if (matches(QStringLiteral("capture.ai"), key, held)) {
    handOff(DesktopWindowKind::aiChat, std::nullopt, std::nullopt);
    return true;
  }
  if (!selection_) return false;
  QPointF step;
  switch (qtKey) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: return false;
  }
  const QRectF s = *selection_;
  const double left = std::clamp(s.left() + step.x(), 0.0, std::max(0.0, width() - s.width()));
  const double top = std::clamp(s.top() + step.y(), 0.0, std::max(0.0, height() - s.height()));
  setSelection(QRectF(left, top, s.width(), s.height()));
  return true;
}

void CaptureOverlayPage::confirm() {
  if (!selection_) {
    showToast(kNoSelection);
    return;
  }
  const QList<Mark> marks = annotations_->marks();
  controller_.confirm(*selection_, mapping(), marks, sourceImage_, sourceImage_, stickyTemplateImages()->loadedFor(marks));
}

void CaptureOverlayPage::cancel() { controller_.cancel(); }

QCoro::Task<void> CaptureOverlayPage::saveSelection() {
  if (!selection_) {
    showToast(kNoSelection);
    co_return;
  }
  QPointer<CaptureOverlayPage> self(this);
  CaptureController* controller = &controller_;
  try {
    if (sourceImage_.isNull()) {
      showToast(QStringLiteral("截图仍在加载，请稍后重试。"), true);
      co_return;
    }
    const CaptureImageMapping map = mapping();
    const std::optional<QString> path = controller->state().imagePath;
    if (!path) co_return;
    const QRectF selection = *selection_;
    // What the user sees: the annotated crop when there are marks.
    const QList<Mark> marks = annotations_->marks();
    ImageFileJob picture;
    if (marks.isEmpty()) picture.image = co_await controller->screens().cropImage(*path, selection, map);
    else
      picture.render =
          std::bind(&renderAnnotatedCrop, map, marks, selection, sourceImage_, stickyTemplateImages()->loadedFor(marks));
    QCoro::Task<ImageFileResult> encoding = runImageFileJob(std::move(picture));
    // The save folder as the file has it now: another window may have changed it.
    std::optional<QString> saveDir;
    if (Prefs* prefs = prefs_) {
      co_await prefs->reload();
      if (!self) co_return;
      saveDir = prefs->store().getString("settings.saveDir");
    }
    const ImageFileResult encoded = co_await std::move(encoding);
    if (!self) co_return;
    const QString saved = co_await controller->screens().savePngToFolder(encoded.png, saveDir);
    common::debugLog("capture", QStringLiteral("saved: ") + saved);
    if (self) co_await controller->cancelCapture();
    controller->announceSaved(saved);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("save failed: ") + captureErrorText(e));
    if (self) showToast(QStringLiteral("保存失败：") + captureErrorText(e), true);
  }
}

void CaptureOverlayPage::showToast(const QString& message, bool error) {
  const AppFeedbackController& feedback = AppFeedback::of(this);
  std::optional<QRect> area;
  if (const QWidget* host = feedback.host())
    area = focusedDisplayArea().toAlignedRect().translated(mapTo(host, QPoint(0, 0)));
  feedback.show(message, {.placement = AppFeedbackPlacement::captureOverlay,
                          .area = area,
                          .tone = error ? AppFeedbackTone::error : AppFeedbackTone::success});
}

}  // namespace app
