// The editor page: its layout, refresh and autosave rules, keys, tools, style panel, colour picks,
// copy, image choice and transfers.
#include "app/features/annotation/annotation_editor_window_page.h"

#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/core/annotation/annotation_undo_keys.h"
#include "app/core/annotation/annotation_color_store.h"
#include "app/features/annotation/annotation_command_failure.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/color/color_messages.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/annotation/sticky_template_recent_store.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/user_file.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/features/annotation/annotation_editor_canvas.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_icons.h"
#include "app/features/annotation/annotation_editor_tool_dock.h"
#include "app/features/annotation/window_resize_corner.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {


namespace {

const QString kAutoHistoryKey = QStringLiteral("annotationEditor.autoHistory");
const QString kStickyTextSettingsKey = QStringLiteral("annotationEditor.stickyTextSettings");

qint64 nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

std::optional<double> toolWindowOpacity(const QWidget* w) {
  const ViewEnvironment* environment = ViewEnvironment::of(w);
  return environment ? environment->toolWindowOpacity() : std::nullopt;
}

platform::PreferenceStore* storeOf(Prefs* prefs) {
  if (!prefs) return nullptr;
  try {
    return &prefs->store();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

AnnotationEditorWindowPage::AnnotationEditorWindowPage(AnnotationEditorPageDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)), controller_(*d_.controller) {
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("annotation-editor-page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  canvasArea_ = new QWidget(this);
  auto* areaLayout = new QVBoxLayout(canvasArea_);
  areaLayout->setContentsMargins(13, 13, 13, 13);
  canvas_ = new AnnotationEditorCanvas(canvasArea_);
  areaLayout->addWidget(canvas_);
  emptyState_ = new ToolWindowEmptyState(112, canvasArea_);
  layout->addWidget(canvasArea_, 1);
  dock_ = new AnnotationEditorToolDock([this](std::optional<MarkType> tool) { activateTool(tool); },
                                       [this] { toggleSequenceModule(); }, this);
  layout->addWidget(dock_);
  resizeCorner_ = new WindowResizeCorner(d_.windowManager, this);

  connect(&controller_, &AnnotationEditorController::changed, this, [this] { refresh(); });
  // A record whose marks could not be restored says so where it opened, also when the transfer
  // came before the page.
  const auto showTransferNotice = [this] {
    if (std::optional<QString> notice = controller_.takeTransferNotice()) showNotice(*notice, true);
  };
  connect(&controller_, &AnnotationEditorController::transferNoticeLeft, this, showTransferNotice);
  QTimer::singleShot(0, this, showTransferNotice);
  start(loadEditorPanelPreferences(), "panel preferences");
  start(controller_.loadSequencePreference(), "sequence preference");
  if (platform::PreferenceStore* store = storeOf(d_.prefs)) {
    customColors_ = AnnotationColorStore::load(*store);
    stickyTemplateRecents_ = StickyTemplateRecentStore::load(*store);
  }
  if (d_.colorSamples) {
    connect(d_.colorSamples, &ColorSampleNotifier::changed, this, [this] {
      if (d_.colorSamples->value()) applyColorSample(*d_.colorSamples->value());
    });
  }
  QTimer::singleShot(0, this, [this] { start(controller_.loadLocalSession(), "local session"); });
  refresh();
}

AnnotationEditorWindowPage::~AnnotationEditorWindowPage() {
  *alive_ = false;
  removeStylePanel();
  removeSequencePanel();
}

void AnnotationEditorWindowPage::start(QCoro::Task<void> task, const char* what) {
  [](QCoro::Task<void> t, QString name) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      common::debugLog("annotation-editor", name + QStringLiteral(" failed: ") + common::exceptionText(std::current_exception()));
    }
  }(std::move(task), QString::fromLatin1(what));
}

void AnnotationEditorWindowPage::showNotice(const QString& message, bool error) {
  AppFeedback::of(this).show(message, {.placement = AppFeedbackPlacement::toolWindow,
                                       .tone = error ? AppFeedbackTone::error : AppFeedbackTone::success});
}

QWidget* AnnotationEditorWindowPage::resizeCorner() const { return resizeCorner_; }

ToolWindowActions* AnnotationEditorWindowPage::windowActions() const {
  if (d_.inDialog) return nullptr;
  ToolWindowHostScope* scope = ToolWindowHostScope::maybeOf(this);
  return scope ? &scope->actions() : nullptr;
}

// --- Refresh ---

void AnnotationEditorWindowPage::refresh() {
  const AnnotationEditorState& s = controller_.state();
  const std::optional<QString> assetId = s.input ? std::optional(s.input->assetId) : std::nullopt;
  if (assetId != lastAssetId_) {
    lastAssetId_ = assetId;
    historyContext_ = s.history;
    lastAutoSaveKey_.reset();
  }
  if (s.history) historyContext_ = s.history;
  const Mark* selected = s.selectedMark();
  if (selected && selected->sequenceBadge && sequenceNumber_ &&
      sequenceNumber_->text() != QString::number(selected->sequenceBadge->number))
    sequenceNumber_->setText(QString::number(selected->sequenceBadge->number));
  publishActions();
  if (autoHistory_ && s.input && !s.marks().isEmpty() && s.hasUnsavedChanges()) {
    const QString record = historyContext_ && !historyContext_->recordId.isEmpty() ? historyContext_->recordId : s.input->assetId;
    const QString key = record + QLatin1Char(':') + QString::number(s.revision);
    if (key != lastAutoSaveKey_) {
      lastAutoSaveKey_ = key;
      start(saveHistory(s, false), "automatic history save");
    }
  }

  SharedAnnotationCanvasInputs in;
  in.marks = s.marks();
  in.selectedMarkId = s.selectedMarkId();
  in.activeTool = s.activeTool;
  in.sequenceEnabled = s.sequenceEnabled;
  if (s.activeTool) {
    in.style = s.styleFor(*s.activeTool);
  } else if (selected) {
    in.style = selected->style;
  }
  in.stickyImages = d_.stickyImages;
  in.polylineFinishRequest = polylineFinishRequest_;
  in.onAddMark = [this](const Mark& mark, bool inherit) { controller_.addMark(mark, inherit); };
  in.onSelectMark = [this](std::optional<Mark> mark) { selectMarkFromCanvas(std::move(mark)); };
  in.onMoveSelected = [this](QPointF offset) { controller_.moveSelected(offset); };
  in.onResizeSelected = [this](const QRectF& rect) { controller_.resizeSelected(rect); };
  in.onDeleteSticky = [this] {
    controller_.deleteSelected();
    removeStylePanel();
  };
  in.onTextChanged = [this](const QString& id, const QString& text) { controller_.updateMarkText(id, text); };
  in.onPolylineActiveChanged = [this](bool active) {
    if (active != polylineActive_) polylineActive_ = active;
  };
  canvas_->setInput(s.input, std::move(in));
  emptyState_->setVisible(!s.input);
  emptyState_->setGeometry(canvasArea_->rect());
  dock_->setState(s.activeTool, selected != nullptr, sequenceModuleOpen_);
  rebuildStylePanel();
  rebuildSequencePanel();
}

std::vector<AnnotationEditorWindowPage::ActionEntry> AnnotationEditorWindowPage::actionEntries() const {
  const AnnotationEditorState& s = controller_.state();
  const double zoom = s.zoom;
  auto* self = const_cast<AnnotationEditorWindowPage*>(this);
  return {
      {"history", autoHistory_ ? QStringLiteral("关闭历史记录") : QStringLiteral("开启历史记录"), true, autoHistory_,
       [self] { self->toggleHistory(); }},
      {"annotation-zoom", {}, true, false, {}},
      {"zoom-out", QStringLiteral("缩小"), true, false, [self, zoom] { self->controller_.setZoom(zoom - 0.1); }},
      {"zoom-value", QStringLiteral("%1%").arg(std::lround(zoom * 100)), true, false, {}},
      {"zoom-in", QStringLiteral("放大"), true, false, [self, zoom] { self->controller_.setZoom(zoom + 0.1); }},
      {"undo", QStringLiteral("撤销"), s.document.history().undoDepth() > 0, false, [self] { self->controller_.undo(); }},
      {"redo", QStringLiteral("重做"), s.document.history().redoDepth() > 0, false, [self] { self->controller_.redo(); }},
      {"annotation-content", {}, true, false, {}},
      {"screenshot", QStringLiteral("截图"), true, false,
       [self] {
         if (ToolWindowActions* actions = self->windowActions()) self->start(actions->capture(), "capture");
       }},
      {"upload", QStringLiteral("选择图片"), true, false, [self] { self->start(self->pickImage(), "image choice"); }},
      {"copy", QStringLiteral("复制"), true, false, [self] { self->start(self->copyCanvasImage(), "copy"); }},
      {"save", QStringLiteral("保存标注历史"), true, false,
       [self, s] { self->start(self->saveHistory(s, true), "history save"); }},
      {"clear", QStringLiteral("清空标注"), !s.marks().isEmpty(), false, [self] { self->controller_.clearAll(); }},
  };
}

void AnnotationEditorWindowPage::publishActions() {
  if (!d_.tabId || publishQueued_) return;
  publishQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    publishQueued_ = false;
    const QColor accent = QColor::fromRgba(chromeOf(this).accent);
    ToolWindowActionModel model;
    for (const ActionEntry& entry : actionEntries()) {
      ToolWindowActionItem item;
      item.id = entry.id;
      item.separator = entry.id == "annotation-zoom" || entry.id == "annotation-content";
      if (item.separator) {
        model.items.push_back(std::move(item));
        continue;
      }
      item.label = entry.text;
      item.tooltip = entry.text;
      item.enabled = entry.enabled;
      item.selected = entry.selected;
      item.onPressed = entry.action;
      item.motion = AppIconMotion::pop;
      const auto icon = [&](AppIcon i, const char* name) {
        item.icon = std::move(i);
        item.iconName = QString::fromLatin1(name);
      };
      if (entry.id == "history") {
        icon(AppGlyph::history, "history");
        if (entry.selected) item.color = accent;
      } else if (entry.id == "zoom-out") {
        icon(AppGlyph::remove, "minus");
      } else if (entry.id == "zoom-value") {
        item.text = entry.text;
        item.tooltip = QString();
        item.motion = AppIconMotion::none;
      } else if (entry.id == "zoom-in") {
        icon(AppGlyph::add, "plus");
      } else if (entry.id == "undo") {
        icon(AnnotationEditorIcons::undo(), "undo");
      } else if (entry.id == "redo") {
        icon(AnnotationEditorIcons::redo(), "redo");
      } else if (entry.id == "screenshot") {
        icon(AnnotationEditorIcons::cropFree(), "crop-free");
      } else if (entry.id == "upload") {
        icon(AppGlyph::image, "image");
      } else if (entry.id == "copy") {
        icon(AppGlyph::copy, "copy");
      } else if (entry.id == "save") {
        icon(AnnotationEditorIcons::save(), "save");
      } else if (entry.id == "clear") {
        icon(AnnotationEditorIcons::sweep(), "sweep");
      }
      model.items.push_back(std::move(item));
    }
    ToolWindowTabActionScope::publish(this, std::move(model));
  });
}

// --- Tools, selection and styles ---

void AnnotationEditorWindowPage::activateTool(std::optional<MarkType> tool) {
  const bool repeat = tool && tool == controller_.state().activeTool;
  sequenceModuleOpen_ = false;
  activeModule_.reset();
  removeSequencePanel();
  if (repeat) {
    controller_.setActiveTool(std::nullopt);
    removeStylePanel();
    return;
  }
  controller_.setActiveTool(tool);
  if (tool) {
    QTimer::singleShot(0, this, [this] { showStylePanel(); });
  } else {
    removeStylePanel();
  }
  refresh();
}

void AnnotationEditorWindowPage::selectMarkFromCanvas(std::optional<Mark> mark) {
  controller_.selectMark(mark ? std::optional(mark->id) : std::nullopt);
  if (!mark) {
    removeStylePanel();
    return;
  }
  QTimer::singleShot(0, this, [this] { showStylePanel(); });
}

std::optional<MarkType> AnnotationEditorWindowPage::styleTarget() const {
  const AnnotationEditorState& s = controller_.state();
  if (s.activeTool) return s.activeTool;
  if (const Mark* m = s.selectedMark()) return m->type;
  return std::nullopt;
}

MarkStyle AnnotationEditorWindowPage::styleForTarget(MarkType type) const {
  const AnnotationEditorState& s = controller_.state();
  const Mark* m = s.selectedMark();
  return m && m->type == type ? m->style : s.styleFor(type);
}

void AnnotationEditorWindowPage::applyEditorStyle(MarkType type, const MarkStyle& style) {
  const AnnotationEditorState s = controller_.state();
  const Mark* m = s.selectedMark();
  const bool markOfType = m && m->type == type;
  if (markOfType) controller_.updateSelectedStyle(style);
  if (s.activeTool || !markOfType) controller_.updateDefaultStyle(type, style);
}

void AnnotationEditorWindowPage::setActiveModule(std::optional<QString> module) {
  activeModule_ = std::move(module);
  rebuildStylePanel();
  rebuildSequencePanel();
}

void AnnotationEditorWindowPage::showStylePanel() {
  removeStylePanel();
  auto* bar = new AnnotationContextBar;
  // The card paints the panel; the bar's scrolling strip must not paint a window colour over it.
  for (QScrollArea* area : bar->findChildren<QScrollArea*>()) {
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    if (area->widget()) area->widget()->setAutoFillBackground(false);
  }
  stylePanel_ = new AnnotationParameterCard(bar, toolWindowOpacity(this), this);
  stylePanel_->setObjectName(QStringLiteral("annotation-style-panel"));
  rebuildStylePanel();
  stylePanel_->show();
  stylePanel_->raise();
}

void AnnotationEditorWindowPage::removeStylePanel() {
  if (!stylePanel_) return;
  QWidget* panel = stylePanel_;
  stylePanel_ = nullptr;
  panel->hide();
  panel->deleteLater();
}

void AnnotationEditorWindowPage::rebuildStylePanel() {
  if (!stylePanel_) return;
  const std::optional<MarkType> target = styleTarget();
  stylePanel_->setVisible(target.has_value());
  if (!target) return;
  auto* bar = static_cast<AnnotationContextBar*>(static_cast<AnnotationParameterCard*>(stylePanel_.data())->child());
  AnnotationContextBarInputs in;
  in.activeTool = *target;
  in.style = styleForTarget(*target);
  in.activeModule = activeModule_;
  in.onActiveModuleChanged = [this](std::optional<QString> m) { setActiveModule(std::move(m)); };
  const MarkType type = *target;
  in.onStyleChanged = [this, type](const MarkStyle& style) {
    applyEditorStyle(type, style);
    setActiveModule(std::nullopt);
  };
  in.onPickColor = [this] { startColorPicking(false); };
  in.onPickTextColor = [this] { startColorPicking(true); };
  in.onPickStickyImage = [this, type] { start(pickStickyImage(type), "sticky image"); };
  in.stickyTemplateRecents = stickyTemplateRecents_;
  in.onStickyTemplateUsed = [this](const StickyTemplateOption& o) { rememberStickyTemplate(o); };
  in.onDeleteStickyTemplateRecent = [this](const StickyTemplateOption& o) { deleteStickyTemplateRecent(o); };
  in.customColors = customColors_;
  in.onDeleteCustomColor = [this](QRgb c) { deleteCustomColor(c); };
  in.colorHistory = colorHistory_;
  in.onLoadColorHistory = [this] { start(loadColorHistory(), "colour history"); };
  in.onHistorySelected = [this](const ColorSample& s) { applyHistoryColor(s, false); };
  in.onTextHistorySelected = [this](const ColorSample& s) { applyHistoryColor(s, true); };
  in.stickyTextSettings = stickyTextSettings_;
  in.onStickyTextSettingsChanged = [this](bool v) { setStickyTextSettings(v); };
  in.backgroundOpacity = toolWindowOpacity(this);
  in.stickyImages = d_.stickyImages;
  bar->setInputs(std::move(in));
  placePanels();
}

void AnnotationEditorWindowPage::placePanels() {
  // A strip as wide as the page less 24 and 76 high, its bottom centre 4 below the dock's top.
  const int stripWidth = std::max(0, width() - 24);
  const int bottom = dock_->geometry().top() + 4;
  for (QWidget* panel : {stylePanel_.data(), sequencePanel_.data()}) {
    if (!panel) continue;
    const int w = std::min(stripWidth, panel->sizeHint().width());
    const int h = std::min(76, panel->sizeHint().height());
    panel->setGeometry((width() - w) / 2, bottom - 76 + (76 - h) / 2, w, h);
    panel->raise();
  }
}

void AnnotationEditorWindowPage::closePanels() {
  sequenceModuleOpen_ = false;
  activeModule_.reset();
  removeStylePanel();
  removeSequencePanel();
  refresh();
}

void AnnotationEditorWindowPage::resizeEvent(QResizeEvent*) {
  if (emptyState_) emptyState_->setGeometry(canvasArea_->rect());
  resizeCorner_->place();
  placePanels();
}

void AnnotationEditorWindowPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  QColor panel = QColor::fromRgba(colors.bg.surface);
  panel.setAlphaF(float(panel.alphaF() * std::clamp(toolWindowOpacity(this).value_or(1.0), 0.0, 1.0)));
  const QRectF area = QRectF(canvasArea_->geometry()).adjusted(12.5, 12.5, -12.5, -12.5);
  p.setPen(QPen(QColor::fromRgba(colors.border.normal), 1));
  p.setBrush(panel);
  p.drawRoundedRect(area, 10, 10);
}

bool AnnotationEditorWindowPage::event(QEvent* event) {
  // The sequence panel takes its colours when built; a new look builds it again once the change
  // has reached every widget.
  if (event->type() == ViewEnvironment::changedEventType())
    QTimer::singleShot(0, this, [this, alive = alive_] {
      if (*alive) rebuildSequencePanel();
    });
  return QWidget::event(event);
}

// --- Keys ---

void AnnotationEditorWindowPage::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  const AnnotationEditorState& s = controller_.state();
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    const Mark* selected = s.selectedMark();
    if (!isAnnotationTextInputFocused() && selected && selected->type != MarkType::sticky) {
      controller_.deleteSelected();
      removeStylePanel();
      event->accept();
      return;
    }
  }
  // Text fields keep their own undo.
  if (!isAnnotationTextInputFocused()) {
    if (const std::optional<AnnotationUndoKey> step = annotationUndoKey(*event)) {
      if (*step == AnnotationUndoKey::undo) controller_.undo();
      else controller_.redo();
      event->accept();
      return;
    }
  }
  if (event->key() != Qt::Key_Escape) {
    event->ignore();
    return;
  }
  event->accept();
  if (activeModule_) {
    setActiveModule(std::nullopt);
  } else if (stylePanel_ || sequencePanel_) {
    closePanels();
  } else if (s.activeTool == MarkType::polyline && polylineActive_) {
    ++polylineFinishRequest_;
    refresh();
  } else if (s.activeTool) {
    controller_.setActiveTool(std::nullopt);
    removeStylePanel();
  } else if (ToolWindowActions* actions = windowActions(); actions && !actions->pinned()) {
    start(actions->hide(), "hide");
  }
}

// --- Colours ---

void AnnotationEditorWindowPage::startColorPicking(bool textColor) {
  pickingTextColor_ = textColor;
  pickingSequenceColor_ = false;
  setActiveModule(std::nullopt);
  start(requestGlobalColorPicking(), "colour pick");
}

void AnnotationEditorWindowPage::startSequenceColorPicking() {
  pickingSequenceColor_ = true;
  pickingTextColor_ = false;
  setActiveModule(std::nullopt);
  start(requestGlobalColorPicking(), "colour pick");
}

QCoro::Task<void> AnnotationEditorWindowPage::requestGlobalColorPicking() {
  if (!d_.invokeMain) co_return;
  try {
    QCoro::Task<GlobalColorPickReply> asking = MessageLine(d_.invokeMain, DesktopWindowKind::annotationEditor)
                                                   .send(kColorPickerGlobalRequestedMessage, GlobalColorPickRequest{}, QString());
    co_await std::move(asking);
  } catch (...) {
    // A failed or refused pick changes nothing.
    common::debugLog("annotation", QStringLiteral("colour pick not started: ") +
                                       common::exceptionText(std::current_exception()));
  }
}

void AnnotationEditorWindowPage::applySequenceColor(QRgb color) {
  if (!controller_.state().selectedMark()) return;
  const Mark* m = controller_.state().selectedMark();
  const QRgb shownAlpha = (m->sequenceBadge ? m->sequenceBadge->backgroundColor : defaultSequenceStyle().backgroundColor) & 0xFF000000;
  controller_.updateSequenceColor(shownAlpha | (color & 0x00FFFFFF));
  setActiveModule(std::nullopt);
}

void AnnotationEditorWindowPage::applyColorSample(const ColorSample& sample) {
  const QRgb c = sample.argb;
  if (pickingSequenceColor_) {
    pickingSequenceColor_ = false;
    applySequenceColor(c);
    rememberCustomColor(c);
    return;
  }
  const std::optional<MarkType> target = styleTarget();
  if (!target) return;
  const MarkStyle style = styleForTarget(*target);
  MarkStyle next;
  if (pickingTextColor_) {
    next = style.copyWith({.textColor = c});
  } else if (style.stickyBackgroundMode == StickyBackgroundMode::tint) {
    next = style.copyWith({.color = c, .stickyTintColor = c});
  } else {
    next = style.copyWith({.color = c, .clearStickyTintColor = true});
  }
  rememberCustomColor(c);
  pickingTextColor_ = false;
  applyEditorStyle(*target, next);
}

void AnnotationEditorWindowPage::applyHistoryColor(const ColorSample& sample, bool textColor) {
  const std::optional<MarkType> target = styleTarget();
  if (!target) return;
  const MarkStyle style = styleForTarget(*target);
  const QRgb c = sample.argb;
  MarkStyle next = textColor ? style.copyWith({.textColor = c})
                   : style.stickyBackgroundMode == StickyBackgroundMode::tint
                       ? style.copyWith({.color = c, .stickyTintColor = c})
                       : style.copyWith({.color = c, .clearStickyTintColor = true});
  applyEditorStyle(*target, next);
}

void AnnotationEditorWindowPage::rememberCustomColor(QRgb color) {
  if (AnnotationColorPalette::isDefault(color) || AnnotationColorStore::contains(customColors_, color) ||
      customColors_.size() >= AnnotationColorStore::kMaximum)
    return;
  const QList<QRgb> known = customColors_;
  customColors_ = AnnotationColorStore::add(customColors_, color);
  if (platform::PreferenceStore* store = storeOf(d_.prefs)) AnnotationColorStore::save(*store, customColors_, known);
  rebuildStylePanel();
  rebuildSequencePanel();
}

void AnnotationEditorWindowPage::deleteCustomColor(QRgb color) {
  const QList<QRgb> next = AnnotationColorStore::remove(customColors_, color);
  if (next.size() == customColors_.size()) return;
  const QList<QRgb> known = customColors_;
  customColors_ = next;
  if (platform::PreferenceStore* store = storeOf(d_.prefs)) AnnotationColorStore::save(*store, customColors_, known);
  rebuildStylePanel();
  rebuildSequencePanel();
}

QCoro::Task<void> AnnotationEditorWindowPage::loadColorHistory() {
  if (loadingColorHistory_ || !d_.invokeMain) co_return;
  loadingColorHistory_ = true;
  const auto alive = alive_;
  try {
    QCoro::Task<ColorSampleList> listing =
        MessageLine(d_.invokeMain, DesktopWindowKind::colorPalette).send(kColorPaletteListSamplesMessage, NoPayload{}, QString());
    const ColorSampleList list = co_await std::move(listing);
    if (!*alive) co_return;
    colorHistory_ = DockColorHistoryStore::newestFirst(list.samples);
  } catch (...) {
    if (!*alive) co_return;
  }
  loadingColorHistory_ = false;
  rebuildStylePanel();
}

void AnnotationEditorWindowPage::rememberStickyTemplate(const StickyTemplateOption& option) {
  stickyTemplateRecents_ = StickyTemplateRecentStore::remember(stickyTemplateRecents_, option);
  if (platform::PreferenceStore* store = storeOf(d_.prefs)) StickyTemplateRecentStore::save(*store, stickyTemplateRecents_);
  rebuildStylePanel();
}

void AnnotationEditorWindowPage::deleteStickyTemplateRecent(const StickyTemplateOption& option) {
  const QList<StickyTemplateOption> next = StickyTemplateRecentStore::remove(stickyTemplateRecents_, option.id);
  if (next.size() == stickyTemplateRecents_.size()) return;
  stickyTemplateRecents_ = next;
  if (platform::PreferenceStore* store = storeOf(d_.prefs)) StickyTemplateRecentStore::save(*store, stickyTemplateRecents_);
  rebuildStylePanel();
}

QCoro::Task<void> AnnotationEditorWindowPage::pickStickyImage(MarkType target) {
  activeModule_.reset();
  sequenceModuleOpen_ = false;
  removeStylePanel();
  removeSequencePanel();
  if (!d_.chooseStickyImage) co_return;
  const auto alive = alive_;
  const std::optional<QString> path = co_await d_.chooseStickyImage();
  if (!*alive || !path) co_return;
  const StickyTemplateOption option{QStringLiteral("custom-%1").arg(nowMicros()), QStringLiteral("自定义图片"),
                                    std::nullopt, *path};
  applyEditorStyle(target, styleForTarget(target).copyWith({.stickyAssetId = QStringLiteral("custom-upload"),
                                                            .stickyImagePath = *path}));
  rememberStickyTemplate(option);
  setActiveModule(std::nullopt);
}

void AnnotationEditorWindowPage::setStickyTextSettings(bool value) {
  stickyTextSettingsTouched_ = true;
  stickyTextSettings_ = value;
  if (d_.prefs) start([](Prefs* prefs, QString key, bool v) -> QCoro::Task<void> { co_await prefs->setBool(key, v); }(
                          d_.prefs, kStickyTextSettingsKey, value),
                      "sticky bar mode");
  setActiveModule(std::nullopt);
}

// --- History ---

QCoro::Task<void> AnnotationEditorWindowPage::loadEditorPanelPreferences() {
  if (!d_.prefs) co_return;
  const auto alive = alive_;
  const std::optional<bool> autoHistory = co_await d_.prefs->getBool(kAutoHistoryKey);
  if (!*alive) co_return;
  const std::optional<bool> sticky = co_await d_.prefs->getBool(kStickyTextSettingsKey);
  if (!*alive) co_return;
  if (autoHistory && !autoHistoryDecided_) {
    autoHistory_ = *autoHistory;
    autoHistoryDecided_ = true;
  }
  if (sticky && !stickyTextSettingsTouched_) stickyTextSettings_ = *sticky;
  refresh();
}

void AnnotationEditorWindowPage::toggleHistory() {
  autoHistoryDecided_ = true;
  autoHistory_ = !autoHistory_;
  if (d_.prefs)
    start([](Prefs* prefs, QString key, bool v) -> QCoro::Task<void> { co_await prefs->setBool(key, v); }(
              d_.prefs, kAutoHistoryKey, autoHistory_),
          "history switch");
  if (autoHistory_ && !controller_.state().marks().isEmpty()) start(saveHistory(controller_.state(), false), "history save");
  refresh();
}

QCoro::Task<void> AnnotationEditorWindowPage::saveHistory(AnnotationEditorState state, bool explicitSave) {
  const auto alive = alive_;
  if (!state.input || state.marks().isEmpty()) {
    // Only the button asks out loud; the automatic rule never gets here without marks.
    if (explicitSave) showNotice(QStringLiteral("没有可保存到历史的标注"), true);
    co_return;
  }
  const QString path = state.input->path;
  AnnotationHistorySave save = d_.historySave;
  try {
    QCoro::Task<std::optional<AgentHistorySaved>> saving = controller_.saveAgentHistory(path, save, explicitSave);
    const std::optional<AgentHistorySaved> saved = co_await std::move(saving);
    if (!*alive || !explicitSave || !saved) co_return;
    showNotice(QStringLiteral("已保存到历史记录"), false);
  } catch (const AnnotationCommandFailure& refused) {
    if (*alive && explicitSave) showNotice(QStringLiteral("保存标注历史失败：") + refused.message(), true);
  } catch (...) {
    if (*alive && explicitSave)
      showNotice(QStringLiteral("保存标注历史失败：") + common::exceptionText(std::current_exception()), true);
  }
}

// --- Copy, image choice and transfers ---

QCoro::Task<void> AnnotationEditorWindowPage::copyCanvasImage() {
  const auto alive = alive_;
  try {
    if (!d_.exporter || !d_.clipboard) throw std::runtime_error("no clipboard");
    QCoro::Task<QByteArray> rendering = d_.exporter->renderPng(controller_.state());
    const QByteArray png = co_await std::move(rendering);
    if (const auto copied = d_.clipboard->setPng(png); !copied) throw std::runtime_error(copied.error().message.toStdString());
    if (*alive) showNotice(QStringLiteral("已复制标注图片"), false);
  } catch (...) {
    common::debugLog("annotation-editor", QStringLiteral("copy failed: ") + common::exceptionText(std::current_exception()));
    if (*alive) showNotice(QStringLiteral("复制标注图片失败，请确认已载入有效图片"), true);
  }
}

QCoro::Task<void> AnnotationEditorWindowPage::pickImage() {
  if (!d_.chooseFiles) co_return;
  const auto alive = alive_;
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("图片"), {"png", "jpg", "jpeg", "webp", "bmp"}}};
  QCoro::Task<QStringList> choosing = d_.chooseFiles(std::move(request));
  const QStringList chosen = co_await std::move(choosing);
  if (!*alive || chosen.isEmpty()) co_return;
  const QString path = chosen.front();
  QFuture<UserImage> reading = QtConcurrent::run([path] { return readUserImage(path); });
  const UserImage picked = co_await reading;
  if (!*alive) co_return;
  if (picked.image.isNull()) {
    showNotice(picked.error, true);
    co_return;
  }
  const QImage& image = picked.image;
  ToolInput input;
  input.assetId = QStringLiteral("upload-%1").arg(nowMicros());
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.revision = nowMicros();
  input.width = image.width();
  input.height = image.height();
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("upload-%1").arg(nowMicros());
  transfer.target = DesktopWindowKind::annotationEditor;
  transfer.input = input;
  co_await acceptTransfer(std::move(transfer));
}

QCoro::Task<void> AnnotationEditorWindowPage::acceptTransfer(ToolTransfer transfer) {
  const auto alive = alive_;
  const std::optional<HistoryToolContext> history = transfer.history;
  try {
    AnnotationHistorySave save = d_.historySave;
    QCoro::Task<TransferPreservation> accepting = controller_.preserveAndAcceptTransfer(std::move(transfer), save);
    co_await std::move(accepting);
    if (!*alive) co_return;
    historyContext_ = history;
    lastAutoSaveKey_.reset();
    if (history && !autoHistoryDecided_) autoHistory_ = true;
    refresh();
  } catch (...) {
    if (*alive) showNotice(QStringLiteral("换图失败：") + common::exceptionText(std::current_exception()), true);
  }
}

}  // namespace app
