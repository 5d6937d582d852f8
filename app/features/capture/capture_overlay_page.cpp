#include "app/features/capture/capture_overlay_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "app/core/annotation/mark_style.h"
#include "app/core/capture/annotation_text_editor.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/capture/selection_layer.h"
#include "app/core/settings/settings_controller.h"
#include "app/core/storage/prefs.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_crop_render.h"
#include "app/features/capture/widgets/color_rail.h"
#include "app/features/capture/widgets/display_control.h"
#include "app/features/capture/widgets/overlay_top_bar.h"
#include "app/features/capture/widgets/shortcut_bar.h"
#include "app/shared/widgets/app_feedback.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

constexpr int kChromeInset = 13;
constexpr int kDisplayRightInset = 14;
constexpr int kRailRightInset = 14;
const QString kNoSelection = QStringLiteral("请先拖出选区。");
const QString kNoToolSelection = QStringLiteral("请先拖出需要处理的选区。");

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
                                       QWidget* parent)
    : QWidget(parent), controller_(controller), settings_(settings), prefs_(prefs) {
  // Not an opaque widget: the engine view under it must paint too, its frames are what the
  // host's presentation waits for.
  setFocusPolicy(Qt::StrongFocus);
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) {
    const auto type = static_cast<MarkType>(i);
    toolStyles_[type] = defaultMarkStyle(type);
  }
  layer_ = new SelectionLayer(this);
  topBar_ = new OverlayTopBar(settings_, this);
  shortcutBar_ = new ShortcutBar(settings_, this);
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
    // Only keys whose focus lies outside the page: the page's own keys reach it directly.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) keyPressEvent(key);
    else keyReleaseEvent(key);
    return key->isAccepted();
  }
  return QWidget::eventFilter(watched, event);
}

CaptureOverlayPage::~CaptureOverlayPage() = default;

void CaptureOverlayPage::onState(const CaptureState& state) {
  if (state.imagePath && *state.imagePath != sourcePath_) loadImage(*state.imagePath);
  if (!displayControl_ && state.geometry) {
    displayControl_ = new DisplayControl(controller_.screens().primaryScreenPhysicalSize(), this);
    displayControl_->show();
    layoutChrome();
  }
}

void CaptureOverlayPage::loadImage(const QString& path) {
  sourcePath_ = path;
  // The grab's pixels, straight from memory: no decode before the first frame.
  sourceImage_ = controller_.screens().desktopImage(path);
  if (sourceImage_.isNull()) loadImageFromFile(path);
  pushLayer();
  update();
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
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("Screenshot source decode failed: ") + captureErrorText(e));
  }
}

CaptureImageMapping CaptureOverlayPage::mapping() const {
  const QSizeF imageSize = sourceImage_.isNull() ? QSizeF(0, 0) : QSizeF(sourceImage_.size());
  return CaptureImageMapping::forImage(imageSize, QSizeF(size()), controller_.state().geometry);
}

void CaptureOverlayPage::pushLayer() {
  SelectionLayerInputs in;
  in.selection = selection_;
  in.marks = marks_;
  in.activeTool = activeToolId_;
  in.markSelectionMode = markSelectionMode_;
  in.selectedMarkId = selectedMarkId_;
  in.moveSelectionHeld = moveSelectionHeld_;
  if (activeToolId_) {
    if (const auto type = enumByName<MarkType>(activeToolId_->toStdString())) in.currentStyle = toolStyles_[*type];
  }
  if (settings_) in.selectionStyle = settings_->state().captureSelectionStyle;
  in.sourceBitmap = sourceImage_;
  in.sourceImage = sourceImage_;
  in.polylineFinishRequest = polylineFinishRequests_;
  in.onSelectionChanged = [this](std::optional<QRectF> r) { setSelection(r); };
  in.onCursorMoved = [this](QPointF p) {
    cursorPosition_ = p;
    updateRail();
  };
  in.onAddMark = [this](const Mark& m) { addMark(m); };
  in.onSelectMark = [this](std::optional<Mark> m) { selectMark(std::move(m)); };
  in.onDeleteSelectedMark = [this] { deleteSelectedMark(); };
  in.onUpdateMarkText = [this](const QString& id, const QString& text) { updateMarkText(id, text); };
  in.onPolylineActiveChanged = [this](bool active) { polylineDraftActive_ = active; };
  layer_->setInputs(std::move(in));
}

void CaptureOverlayPage::setSelection(std::optional<QRectF> selection) {
  selection_ = selection;
  pushLayer();
  updateRail();
}

void CaptureOverlayPage::toggleTool(const QString& toolId) {
  if (activeToolId_ == toolId) {
    activeToolId_.reset();
    markSelectionMode_ = true;
  } else {
    activeToolId_ = toolId;
    markSelectionMode_ = false;
  }
  selectedMarkId_.reset();
  pushLayer();
}

void CaptureOverlayPage::pushUndo() {
  undoStack_.append(marks_);
  redoStack_.clear();
}

void CaptureOverlayPage::addMark(const Mark& mark) {
  pushUndo();
  marks_.append(mark);
  selectedMarkId_ = mark.id;
  markSelectionMode_ = false;
  pushLayer();
}

void CaptureOverlayPage::selectMark(std::optional<Mark> mark) {
  selectedMarkId_ = mark ? std::optional<QString>(mark->id) : std::nullopt;
  pushLayer();
}

void CaptureOverlayPage::deleteSelectedMark() {
  if (!selectedMarkId_) return;
  pushUndo();
  const QString id = *selectedMarkId_;
  marks_.removeIf([&](const Mark& m) { return m.id == id; });
  selectedMarkId_.reset();
  pushLayer();
}

void CaptureOverlayPage::updateMarkText(const QString& id, const QString& text) {
  const auto it = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.id == id; });
  if (it == marks_.end() || it->text == text) return;
  pushUndo();
  *it = it->copyWith({.text = text});
  pushLayer();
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
}

void CaptureOverlayPage::resizeEvent(QResizeEvent*) { layoutChrome(); }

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
  // Only the exposed part is copied: a selection drag repaints what it changed.
  const QRect exposed = event->rect();
  const double sx = sourceImage_.width() / double(std::max(1, width()));
  const double sy = sourceImage_.height() / double(std::max(1, height()));
  p.drawImage(exposed, sourceImage_,
              QRectF(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy));
  if (!frameReadyNotified_) {
    frameReadyNotified_ = true;
    // After this frame has reached the window.
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      controller_.notifyOverlayFrameReady();
    });
  }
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
  if (onKey(key, held, event->key())) event->accept();
  else event->ignore();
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
  if (qtKey == Qt::Key_Escape && activeToolId_ == QStringLiteral("polyline") && polylineDraftActive_) {
    ++polylineFinishRequests_;
    pushLayer();
    return true;
  }
  if ((qtKey == Qt::Key_Delete || qtKey == Qt::Key_Backspace) && !isAnnotationTextInputFocused() && selectedMarkId_) {
    const auto it = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.id == *selectedMarkId_; });
    if (it != marks_.end() && it->type != MarkType::sticky) {
      deleteSelectedMark();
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
    if (!selection_) showToast(kNoSelection);
    else common::debugLog("capture", QStringLiteral("pinned snapshots are not part of this build"));
    return true;
  }
  if (matches(QStringLiteral("capture.translate"), key, held) || matches(QStringLiteral("capture.ai"), key, held)) {
    if (!selection_) showToast(kNoToolSelection);
    else common::debugLog("capture", QStringLiteral("tool hand-off from the overlay is not part of this build"));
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
  controller_.confirm(*selection_, mapping(), marks_, sourceImage_, sourceImage_);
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
    std::optional<QString> saveDir;
    if (prefs_) {
      platform::PreferenceStore& store = prefs_->store();
      store.reload();
      saveDir = store.getString("settings.saveDir");
    }
    const QRectF selection = *selection_;
    // What the user sees: the annotated crop when there are marks.
    QByteArray png;
    if (marks_.isEmpty()) png = co_await controller->screens().cropToPng(*path, selection, map);
    else png = renderAnnotatedCropPng(map, marks_, selection, sourceImage_, sourceImage_);
    if (!self) co_return;
    const QString saved = co_await controller->screens().savePngToFolder(png, saveDir);
    common::debugLog("capture", QStringLiteral("saved: ") + saved);
    if (!self) co_return;
    co_await controller->cancelCapture();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("save failed: ") + captureErrorText(e));
    if (self) showToast(QStringLiteral("保存失败：") + captureErrorText(e), true);
  }
}

void CaptureOverlayPage::showToast(const QString& message, bool error) {
  AppFeedback::of(this).show(message, {.placement = AppFeedbackPlacement::captureOverlay,
                                       .tone = error ? AppFeedbackTone::error : AppFeedbackTone::success});
}

}  // namespace app
