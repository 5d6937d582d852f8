#include "app/features/capture/capture_overlay_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "app/core/annotation/controls/annotation_context_bar.h"
#include "app/core/annotation/controls/annotation_style_dropdown.h"
#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/capture/annotation_text_editor.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/capture/selection_layer.h"
#include "app/core/settings/settings_controller.h"
#include "app/core/storage/prefs.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_crop_render.h"
#include "app/features/capture/pin/pinned_snapshot_card.h"
#include "app/features/capture/pin/pinned_snapshot_menu.h"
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
constexpr int kContextCardGap = 8;
constexpr int kContextCardSideRoom = 24;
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
  CaptureOverlayAnnotationsDependencies annotations;
  annotations.prefs = prefs_ ? &prefs_->store() : nullptr;
  annotations.notify = [this](const QString& message) { showToast(message); };
  annotations.pickColor = [this](AnnotationColorPickerRequest request) {
    if (hooks_.pickColor) hooks_.pickColor(std::move(request));
  };
  annotations.paletteSamples = [this] { return paletteSamples(); };
  annotations.chooseStickyImage = [this]() -> QCoro::Task<std::optional<QString>> {
    if (!hooks_.chooseStickyImage) co_return std::nullopt;
    co_return co_await hooks_.chooseStickyImage();
  };
  annotations_ = new CaptureOverlayAnnotations(std::move(annotations), this);
  connect(annotations_, &CaptureOverlayAnnotations::changed, this, &CaptureOverlayPage::onAnnotationsChanged);
  layer_ = new SelectionLayer(this);
  topBar_ = new OverlayTopBar(settings_, this);
  shortcutBar_ = new ShortcutBar(settings_, this);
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
  in.onSelectionChanged = [this](std::optional<QRectF> r) { setSelection(r); };
  in.onCursorMoved = [this](QPointF p) { cursorPosition_ = p; };
  in.onAddMark = [&a](const Mark& m) { a.addMark(m); };
  in.onSelectMark = [&a](std::optional<Mark> m) { a.selectMark(m); };
  in.onDeleteSelectedMark = [&a] { a.deleteSelectedMark(); };
  in.onUpdateMarkText = [&a](const QString& id, const QString& text) { a.updateMarkText(id, text); };
  in.onPolylineActiveChanged = [this](bool active) { polylineDraftActive_ = active; };
  layer_->setInputs(std::move(in));
}

void CaptureOverlayPage::setSelection(std::optional<QRectF> selection) {
  selection_ = selection;
  pushLayer();
  syncContextBar();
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
  layoutContextCard();
  if (pinCard_) pinCard_->raise();
}

void CaptureOverlayPage::resizeEvent(QResizeEvent*) { layoutChrome(); }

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
      // Off the first frame's path: what the context bar offers.
      QTimer::singleShot(0, this, [this] {
        annotations_->loadCustomColors();
        annotations_->loadRecentStickyTemplates();
      });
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
  controller_.confirm(*selection_, mapping(), annotations_->marks(), sourceImage_, sourceImage_);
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
    const QList<Mark> marks = annotations_->marks();
    QByteArray png;
    if (marks.isEmpty()) png = co_await controller->screens().cropToPng(*path, selection, map);
    else png = renderAnnotatedCropPng(map, marks, selection, sourceImage_, sourceImage_);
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

AnnotationParameterCard* CaptureOverlayPage::contextCard() const {
  return contextCard_ && contextCard_->isVisible() ? contextCard_ : nullptr;
}

void CaptureOverlayPage::onAnnotationsChanged() {
  pushLayer();
  syncContextBar();
}

bool CaptureOverlayPage::contextBarVisible() const {
  return selection_ && annotations_->contextBarOpen() && annotations_->annotationType() &&
         annotations_->currentAnnotationStyle();
}

void CaptureOverlayPage::syncContextBar() {
  if (!contextBarVisible()) {
    if (contextCard_) contextCard_->hide();
    return;
  }
  CaptureOverlayAnnotations& a = *annotations_;
  if (!contextCard_) {
    contextBar_ = new AnnotationContextBar;
    contextCard_ = new AnnotationParameterCard(contextBar_, std::nullopt, this);
  }
  AnnotationContextBarInputs in;
  in.activeTool = *a.annotationType();
  in.style = *a.currentAnnotationStyle();
  in.activeModule = a.openStyleModuleId();
  in.stickyTemplateRecents = a.recentStickyTemplates();
  in.customColors = a.customColors();
  in.colorHistory = a.colorHistory();
  in.stickyTextSettings = a.stickyTextSettings();
  const AnnotationContextBarInputs& shown = contextBar_->inputs();
  const bool same = contextCard_->isVisible() && shown.activeTool == in.activeTool && shown.style == in.style &&
                    shown.activeModule == in.activeModule && shown.stickyTemplateRecents == in.stickyTemplateRecents &&
                    shown.customColors == in.customColors && shown.colorHistory == in.colorHistory &&
                    shown.stickyTextSettings == in.stickyTextSettings;
  if (!same) {
    in.onActiveModuleChanged = [&a](std::optional<QString> id) { a.setOpenStyleModule(std::move(id)); };
    in.onStyleChanged = [&a](const MarkStyle& style) { a.updateAnnotationStyle(style); };
    in.onPickColor = [&a] { a.startColorPicking(false); };
    in.onPickTextColor = [&a] { a.startColorPicking(true); };
    in.onPickStickyImage = [&a] { a.pickStickyImage(); };
    in.onStickyTemplateUsed = [&a](const StickyTemplateOption& option) { a.rememberStickyTemplate(option); };
    in.onDeleteStickyTemplateRecent = [&a](const StickyTemplateOption& option) { a.deleteStickyTemplateRecent(option); };
    in.onDeleteCustomColor = [&a](QRgb color) { a.deleteCustomColor(color); };
    in.onLoadColorHistory = [&a] { a.loadColorHistory(); };
    in.onHistorySelected = [&a](const ColorSample& sample) { a.applyHistoryColor(sample, false); };
    in.onTextHistorySelected = [&a](const ColorSample& sample) { a.applyHistoryColor(sample, true); };
    in.onStickyTextSettingsChanged = [&a](bool text) { a.setStickyTextSettings(text); };
    contextBar_->setInputs(std::move(in));
  }
  contextCard_->show();
  layoutContextCard();
}

void CaptureOverlayPage::layoutContextCard() {
  if (!contextCard_ || !contextCard_->isVisible() || !selection_) return;
  const int natural = contextBar_->sizeHint().width() + 2 * AnnotationParameterCard::kInset;
  const int width = std::max(0, std::min(natural, this->width() - kContextCardSideRoom));
  const int height = contextCard_->height();
  // Under the selection, or over it when the page ends first.
  const QRectF s = *selection_;
  int top = int(s.bottom()) + kContextCardGap;
  if (top + height > this->height()) top = std::max(kContextCardGap, int(s.top()) - kContextCardGap - height);
  contextCard_->setGeometry((this->width() - width) / 2, top, width, height);
  contextCard_->raise();
  if (pinCard_) pinCard_->raise();
}

QCoro::Task<QList<ColorSample>> CaptureOverlayPage::paletteSamples() {
  // No palette window runs in this build: the palette's stored samples.
  if (!prefs_) co_return QList<ColorSample>{};
  platform::PreferenceStore& store = prefs_->store();
  store.reload();
  co_return DockColorHistoryStore::load(store);
}

void CaptureOverlayPage::setPinnedSnapshot(std::optional<PinnedSnapshot> snapshot, bool active) {
  pinnedSnapshot_ = std::move(snapshot);
  pinnedSnapshotActive_ = pinnedSnapshot_ && active;
  if (!pinnedSnapshot_) {
    delete pinCard_;
    pinCard_ = nullptr;
    return;
  }
  if (!pinCard_) {
    PinnedSnapshotCardActions actions;
    actions.activate = [this] { setPinnedSnapshot(pinnedSnapshot_, true); };
    actions.deactivate = [this] { setPinnedSnapshot(pinnedSnapshot_, false); };
    // Later: the card that asks is the one that goes.
    actions.unpin = [this] { QTimer::singleShot(0, this, [this] { unpinSnapshot(); }); };
    actions.openMenu = [this](QPoint global) { showPinnedSnapshotMenu(global); };
    actions.move = [this](QPointF offset) { movePinnedSnapshot(offset); };
    actions.resize = [this](QPointF offset) { resizePinnedSnapshot(offset); };
    pinCard_ = new PinnedSnapshotCard(std::move(actions), this);
  }
  pinCard_->present(sourceImage_, QSizeF(size()), *pinnedSnapshot_, pinnedSnapshotActive_);
}

void CaptureOverlayPage::pinSelection() {
  if (!selection_) {
    showToast(kNoSelection);
    return;
  }
  setPinnedSnapshot(PinnedSnapshot{*selection_, *selection_}, true);
}

void CaptureOverlayPage::movePinnedSnapshot(QPointF offset) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(pinnedSnapshot_->withCardRect(pinnedSnapshotMovedRect(pinnedSnapshot_->cardRect, offset, QSizeF(size()))),
                    true);
}

void CaptureOverlayPage::resizePinnedSnapshot(QPointF offset) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(
      pinnedSnapshot_->withCardRect(pinnedSnapshotResizedRect(pinnedSnapshot_->cardRect, offset, QSizeF(size()))), true);
}

void CaptureOverlayPage::showPinnedSnapshotMenu(QPoint globalPosition) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(pinnedSnapshot_, true);
  QWidget* area = window();
  if (!area) return;
  const QPointF corner = pinnedSnapshotContextMenuOffset(QPointF(area->mapFromGlobal(globalPosition)), QSizeF(area->size()));
  QPointer<CaptureOverlayPage> self(this);
  new PinnedSnapshotMenu(area, corner, [self](std::optional<PinnedSnapshotMenuAction> action) {
    if (!self || !action) return;
    switch (*action) {
      case PinnedSnapshotMenuAction::unpin: self->unpinSnapshot(); break;
      case PinnedSnapshotMenuAction::copy: self->copyPinnedSnapshot(); break;
      case PinnedSnapshotMenuAction::edit: self->editPinnedSnapshot(); break;
    }
    self->setFocus(Qt::PopupFocusReason);
  });
}

QCoro::Task<void> CaptureOverlayPage::copyPinnedSnapshot() {
  const std::optional<QString> path = controller_.state().imagePath;
  if (!pinnedSnapshot_ || !path || sourceImage_.isNull()) co_return;
  QPointer<CaptureOverlayPage> self(this);
  CaptureController* controller = &controller_;
  const QRectF region = pinnedSnapshot_->sourceRect;
  const CaptureImageMapping map = mapping();
  try {
    // The region's own pixels at full size, whatever the card's size, and no marks.
    const QByteArray png = co_await controller->screens().cropToPng(*path, region, map);
    if (!self) co_return;
    QString error;
    platform::Clipboard* clipboard = controller->clipboard();
    if (!clipboard || !clipboard->setPng(png, &error))
      throw CaptureError(error.isEmpty() ? QStringLiteral("剪贴板不可用") : error);
    showToast(QStringLiteral("已复制贴图原图。"));
  } catch (const std::exception& e) {
    if (self) showToast(QStringLiteral("复制贴图失败：") + captureErrorText(e), true);
  }
}

void CaptureOverlayPage::editPinnedSnapshot() {
  if (!pinnedSnapshot_) return;
  setSelection(pinnedSnapshot_->cardRect);
  annotations_->leaveTools();
  setPinnedSnapshot(pinnedSnapshot_, false);
}

void CaptureOverlayPage::unpinSnapshot() { setPinnedSnapshot(std::nullopt, false); }

}  // namespace app
