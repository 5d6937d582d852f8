#include "app/features/chat/ai_conversation_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/agent/tools/ai_capability_prompt_catalog.h"
#include "app/core/chat/session/ai_chat_controller.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_composer_select_menus.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/app_fonts.h"

namespace app {

AiConversationPane::AiConversationPane(AiChatController& controller, AiDraftField* field, std::function<void()> onOpenRail,
                                       AiMessageViewActions messageActions, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  const AppColorsScheme& colors = colorsOf(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(45);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 0, 14, 0);
  row->setSpacing(8);
  railButton_ = chatIconButton(ChatIcons::moreDots(), QStringLiteral("打开会话栏"), header);
  railButton_->setObjectName(QStringLiteral("ai-open-rail"));
  connect(railButton_, &QToolButton::clicked, this, [onOpenRail = std::move(onOpenRail)] { if (onOpenRail) onOpenRail(); });
  row->addWidget(railButton_);
  modeIcon_ = new AppIconView(ChatIcons::speechBubble(), QSize(16, 16), QColor::fromRgba(colors.icon.normal), header);
  row->addWidget(modeIcon_);
  title_ = new TextBlock(QString(), appFont(13, 600),
                         [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); }, header);
  title_->setObjectName(QStringLiteral("ai-conversation-title"));
  title_->setWrap(false);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);
  attachmentMode_ = new AiAttachmentModeMenu(controller_, header);
  row->addWidget(attachmentMode_);
  auto* statusGroup = new QWidget(header);
  statusGroup->setObjectName(QStringLiteral("ai-header-status-group"));
  auto* statusRow = new QHBoxLayout(statusGroup);
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(6);
  statusDot_ = new QWidget(statusGroup);
  statusDot_->setFixedSize(7, 7);
  statusRow->addWidget(statusDot_);
  status_ = new QLabel(statusGroup);
  status_->setStyleSheet(QStringLiteral("color:%1;font-size:12px").arg(QColor::fromRgba(colors.text.secondary).name()));
  statusRow->addWidget(status_);
  row->addWidget(statusGroup);
  column->addWidget(header);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1").arg(QColor::fromRgba(colors.divider.normal).name(QColor::HexArgb)));
  column->addWidget(divider);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("ai-message-content-area"));
  content_->installEventFilter(this);
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  list_ = new AiMessageList(std::move(messageActions), content_);
  contentLayout->addWidget(list_);
  column->addWidget(content_, 1);
  composer_ = new AiComposer(controller_, field, this);
  column->addWidget(composer_);
}

bool AiCapabilityQuestionMemo::operator()(const ChatMessage& message) {
  const auto known = byId_.constFind(message.id);
  if (known != byId_.constEnd() && known->first == message.content) return known->second;
  if (byId_.size() > 4096) byId_.clear();  // ids of other conversations and removed messages
  const bool asks = isAiCapabilityQuestion(message.content);
  byId_.insert(message.id, {message.content, asks});
  return asks;
}

std::vector<AiMessageItem> AiConversationPane::messageItems(const AiChatState& state, const QSet<QString>& expandedReasoning,
                                                            AiCapabilityQuestionMemo* memo) {
  const std::vector<ChatMessage>& messages = state.activeConversation().messages;
  std::vector<AiMessageItem> items;
  items.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    AiMessageItem item;
    item.message = messages[i];
    item.elapsedSeconds = state.elapsedSeconds;
    item.reasoningExpanded = expandedReasoning.contains(messages[i].id);
    // Only a user asks: a long reply is never searched for the question.
    item.showCapabilityAction = i > 0 && messages[i - 1].role == QLatin1String("user") &&
                                (memo ? (*memo)(messages[i - 1]) : isAiCapabilityQuestion(messages[i - 1].content));
    items.push_back(std::move(item));
  }
  return items;
}

void AiConversationPane::setState(const AiChatState& state, const AiConversationPaneView& view) {
  const AppColorsScheme& colors = colorsOf(this);
  railButton_->setVisible(view.showRailButton);
  attachmentMode_->setVisible(state.mode == AiChatMode::work);
  attachmentMode_->setState(state);
  modeIcon_->setIcon(state.mode == AiChatMode::question ? ChatIcons::speechBubble() : ChatIcons::briefcase());
  title_->setText(state.activeConversation().title);
  title_->setToolTip(state.activeConversation().title);
  statusDot_->setStyleSheet(QStringLiteral("background:%1;border-radius:3px")
                                .arg(QColor::fromRgba(state.sending ? colors.brand.warning : colors.brand.success).name()));
  status_->setText(state.sending ? QStringLiteral("回复中 %1s").arg(state.elapsedSeconds) : QStringLiteral("就绪"));
  list_->setItems(messageItems(state, view.expandedReasoning, &capabilityQuestions_));
  composer_->setState(state, height() > 500 ? 88 : 56);
  if (view.taskDock) {
    if (!taskDock_) {
      taskDock_ = new AiTaskProgressDock(taskDockActions_, content_);
      taskDock_->setObjectName(QStringLiteral("ai-task-content-overlay"));
    }
    taskDock_->setView(*view.taskDock);
    taskDock_->show();
    taskDock_->raise();
    placeTaskDock();
  } else if (taskDock_) {
    taskDock_->hide();
  }
}

void AiConversationPane::setTaskDockActions(AiTaskProgressDockActions actions) { taskDockActions_ = std::move(actions); }

AiTaskProgressDock* AiConversationPane::taskDock() const {
  return taskDock_ && !taskDock_->isHidden() ? taskDock_ : nullptr;
}

QRect AiConversationPane::taskDockGeometry(QSize content, bool collapsed, int collapsedHeight) {
  const int width = std::max(0, std::min(collapsed ? 180 : 286, content.width() - 24));
  const int height = collapsed ? collapsedHeight : std::max(0, content.height() - 24);
  return {content.width() - 12 - width, 12, width, height};
}

void AiConversationPane::placeTaskDock() {
  if (!taskDock_ || taskDock_->isHidden() || !taskDock_->view()) return;
  const bool collapsed = taskDock_->view()->collapsed;
  const int narrowest = std::max(0, std::min(180, content_->width() - 24));
  taskDock_->setGeometry(taskDockGeometry(content_->size(), collapsed, collapsed ? taskDock_->heightForWidth(narrowest) : 0));
}

bool AiConversationPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) placeTaskDock();
  return QWidget::eventFilter(watched, event);
}

QString AiConversationPane::statusText() const { return status_->text(); }

void AiConversationPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  composer_->field()->setFixedHeight(height() > 500 ? 88 : 56);
}

}  // namespace app
