#include "app/features/chat/ai_composer.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_chat_controller.h"
#include "app/core/chat/reply/ai_content_clipboard.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/features/chat/ai_composer_select_menus.h"
#include "app/features/chat/ai_message_actions.h"
#include "app/features/chat/ai_model_menu.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"
#include "common/log.h"

namespace app {

AiDraftField::AiDraftField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("ai-composer-input"));
  setPlaceholderText(QStringLiteral("输入问题，Enter 发送，Shift+Enter 换行"));
  setFrameShape(QFrame::NoFrame);
}

void AiDraftField::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
    if (onSubmit) onSubmit();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool AiDraftField::canInsertFromMimeData(const QMimeData* source) const {
  return source && (source->hasFormat(AiContentClipboard::kMarkdownMimeType) || source->hasHtml() || source->hasText());
}

void AiDraftField::insertFromMimeData(const QMimeData* source) {
  if (!source) return;
  if (const std::optional<QString> text = AiContentClipboard::pasteTextOf(*source)) insertPlainText(*text);
}

namespace {

// The controls row scrolls sideways when it is narrower than its content; the wheel turns it too.
class ControlsScroll : public QScrollArea {
 public:
  explicit ControlsScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent}"));
    viewport()->setAutoFillBackground(false);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    event->accept();
  }
};

// An image input dragged from a message, or none (text inputs and other data).
std::optional<ToolInput> droppedImage(const QMimeData* data) {
  if (!data || !data->hasFormat(AiMessageAttachmentStrip::kToolInputMimeType)) return std::nullopt;
  try {
    const std::optional<ToolInput> input =
        toolInputFromJson(common::Json::parse(data->data(AiMessageAttachmentStrip::kToolInputMimeType).toStdString()));
    if (input && input->kind != ToolInputKind::text) return input;
  } catch (const std::exception& e) {
    common::debugLog("ai-chat", QStringLiteral("dropped input ignored: ") + QString::fromUtf8(e.what()));
  }
  return std::nullopt;
}

QFrame* composerBox(const QString& name, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(name);
  box->setMaximumWidth(AiComposer::kMaxWidth);
  return box;
}

}  // namespace

AiComposer::AiComposer(AiChatController& controller, AiDraftField* field, QWidget* parent)
    : QWidget(parent), controller_(controller), field_(field) {
  setObjectName(QStringLiteral("ai-composer"));
  setAcceptDrops(true);
  const AppColorsScheme& colors = colorsOf(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 8, 14, 12);
  column->setSpacing(0);

  stripBox_ = composerBox(QStringLiteral("ai-composer-attachments"), this);
  auto* stripLayout = new QVBoxLayout(stripBox_);
  stripLayout->setContentsMargins(8, 0, 8, 0);
  strip_ = new AiDraftAttachmentStrip(stripBox_);
  stripLayout->addWidget(strip_);
  stripBox_->hide();
  column->addWidget(stripBox_);  // centred once it reaches its widest
  column->addSpacing(6);
  attachmentActions_.onRemove = [this](const ToolInput& input) { controller_.removeDraftAttachment(input.assetId); };

  inputBox_ = composerBox(QStringLiteral("ai-composer-box"), this);
  auto* inner = new QVBoxLayout(inputBox_);
  inner->setContentsMargins(0, 0, 0, 6);
  inner->setSpacing(2);
  field_->setParent(inputBox_);
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  inner->addWidget(field_);
  field_->show();
  const auto errorLine = [this, inner](const QString& name, QRgb color) {
    auto* label = new QLabel(inputBox_);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(QColor::fromRgba(color).name()));
    label->setWordWrap(true);
    label->setContentsMargins(13, 0, 13, 0);
    label->hide();
    inner->addWidget(label);
    return label;
  };
  error_ = errorLine(QStringLiteral("ai-composer-error"), colors.brand.dangerText);
  persistenceError_ = errorLine(QStringLiteral("ai-composer-persistence-error"), colors.brand.infoText);

  auto* scroll = new ControlsScroll(inputBox_);
  scroll->setObjectName(QStringLiteral("ai-composer-controls"));
  auto* controls = new QWidget;
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  add_ = new AiComposerAddButton(controls);
  row->addWidget(add_);
  permission_ = new AiPermissionMenu(controller_, controls);
  row->addWidget(permission_);
  row->addStretch(1);
  context_ = new AiContextUsageIndicator(controls);
  row->addWidget(context_);
  model_ = new AiModelMenu(controller_, controls);
  row->addWidget(model_);
  thinking_ = new AiThinkingMenu(controller_, controls);
  row->addWidget(thinking_);
  send_ = new QToolButton(controls);
  send_->setObjectName(QStringLiteral("ai-composer-send"));
  send_->setCursor(Qt::PointingHandCursor);
  send_->setFixedSize(34, 34);
  send_->setIconSize(QSize(18, 18));
  send_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:17px}")
                           .arg(QColor::fromRgba(colors.brand.primary).name()));
  row->addWidget(send_);
  scroll->setWidget(controls);
  controls->setAutoFillBackground(false);  // setWidget turns it on; the box shows through
  scroll->setFixedHeight(36);
  inner->addWidget(scroll);
  column->addWidget(inputBox_);
  for (QFrame* box : {stripBox_, inputBox_}) box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  paintBoxes();

  field_->onSubmit = [this] { send(); };
  connect(send_, &QToolButton::clicked, this, [this] {
    switch (action_) {
      case AiSendAction::send: controller_.send(); break;
      case AiSendAction::stop: controller_.stop(); break;
      case AiSendAction::pause: controller_.pauseTask(); break;
      case AiSendAction::resume: controller_.resumeTask(); break;
    }
  });
}

// Detached sends and task steps: the state shows their progress.
void AiComposer::send() {
  if (action_ == AiSendAction::send) controller_.send();
}

void AiComposer::setAttachmentActions(AiDraftAttachmentActions actions) {
  attachmentActions_ = std::move(actions);
  setState(controller_.state(), field_->height());
}

void AiComposer::showSendAction() {
  shownAction_ = action_;
  const QString tooltip = sendActionTooltip(action_);
  send_->setText(tooltip);
  send_->setToolTip(tooltip);
  send_->setAccessibleName(tooltip);
  const AppIcon icon = action_ == AiSendAction::send    ? ChatIcons::arrowUp()
                       : action_ == AiSendAction::stop  ? ChatIcons::stop()
                       : action_ == AiSendAction::pause ? ChatIcons::pause()
                                                        : ChatIcons::play();
  send_->setIcon(chatIcon(icon, Qt::white, 18));
}

void AiComposer::setComposerActions(AiComposerActions actions) {
  actions_ = std::move(actions);
  add_->setActions(actions_.add);
}

void AiComposer::setState(const AiChatState& state, int inputHeight) {
  action_ = sendActionFor(state);
  context_->setUsage(controller_.contextUsage());
  field_->setFixedHeight(inputHeight);
  if (inputHeight != styledInputHeight_) styleField(inputHeight);
  field_->setPlaceholderText(state.mode == AiChatMode::work ? QStringLiteral("描述你要完成的工作…") : QStringLiteral("输入问题…"));
  if (action_ != shownAction_ || send_->icon().isNull()) showSendAction();
  error_->setVisible(state.composerError.has_value());
  error_->setText(state.composerError.value_or(QString()));
  persistenceError_->setVisible(state.persistenceError.has_value());
  persistenceError_->setText(state.persistenceError.value_or(QString()));
  add_->setVisible(supportsImages(state.activeModel()));
  permission_->setVisible(state.mode == AiChatMode::work);
  permission_->setState(state);
  model_->setState(state);
  thinking_->setState(state);
  AiDraftAttachmentActions actions = attachmentActions_;
  actions.onReorder = [this](int from, int to) { controller_.reorderDraftAttachments(from, to); };
  strip_->setAttachments(state.draftAttachments, std::move(actions));
  stripBox_->setVisible(!state.draftAttachments.empty());
}

// The compact field keeps smaller margins; restyled only when its height changes.
void AiComposer::styleField(int inputHeight) {
  styledInputHeight_ = inputHeight;
  field_->document()->setDocumentMargin(0);
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1;font-size:13px;padding:%2}")
                            .arg(QColor::fromRgba(colorsOf(this).text.primary).name(),
                                 inputHeight == 56 ? QStringLiteral("8px 13px 6px 13px") : QStringLiteral("13px 13px 8px 13px")));
}

void AiComposer::paintBoxes() {
  const AppColorsScheme& colors = colorsOf(this);
  const QColor border = dropHighlighted_ ? QColor::fromRgba(chromeOf(this).accent) : QColor::fromRgba(colors.border.normal);
  const QColor background = toolWindowBackgroundWithOpacity(QColor::fromRgba(colors.bg.card), toolWindowEffectiveOpacity(this));
  for (QFrame* box : {stripBox_, inputBox_})
    box->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:12px;background:%3;}")
                           .arg(box->objectName(), border.name(QColor::HexArgb), background.name(QColor::HexArgb)));
}

bool AiComposer::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType()) paintBoxes();
  return QWidget::event(event);
}

void AiComposer::setDropHighlighted(bool on) {
  if (dropHighlighted_ == on) return;
  dropHighlighted_ = on;
  paintBoxes();
}

void AiComposer::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedImage(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  setDropHighlighted(true);
}

void AiComposer::dragMoveEvent(QDragMoveEvent* event) {
  if (dropHighlighted_) event->acceptProposedAction();
  else event->ignore();
}

void AiComposer::dragLeaveEvent(QDragLeaveEvent* event) {
  setDropHighlighted(false);
  QWidget::dragLeaveEvent(event);
}

void AiComposer::dropEvent(QDropEvent* event) {
  setDropHighlighted(false);
  const std::optional<ToolInput> input = droppedImage(event->mimeData());
  if (!input) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (actions_.onDropAttachment) actions_.onDropAttachment(*input);
}

}  // namespace app
