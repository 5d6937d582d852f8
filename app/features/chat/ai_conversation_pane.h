#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/ai_message_views.h"
#include "app/features/chat/ai_task_progress_dock.h"

class QLabel;
class QToolButton;

namespace app {

class AiAttachmentModeMenu;
class AiChatController;
class AiComposer;
class AiDraftField;
class AiMessageList;
class AppIconView;
class TextBlock;

// The page-owned values the pane shows.
struct AiConversationPaneView {
  bool showRailButton = false;
  QSet<QString> expandedReasoning;
  std::optional<AiTaskProgressDockView> taskDock;  // the dock layered over the messages, or none
};

// Whether a message asks what the assistant can do, worked out once per message text (the list is
// rebuilt on every streamed update).
class AiCapabilityQuestionMemo {
 public:
  bool operator()(const ChatMessage& message);

 private:
  QHash<QString, std::pair<QString, bool>> byId_;  // message id -> its text and the answer
};

// The right-hand column: a header naming the conversation and whether a reply runs, the message
// list, and the composer at the foot.
class AiConversationPane : public QWidget {
  Q_OBJECT
 public:
  AiConversationPane(AiChatController& controller, AiDraftField* field, std::function<void()> onOpenRail,
                     AiMessageViewActions messageActions, QWidget* parent = nullptr);
  void setState(const AiChatState& state, const AiConversationPaneView& view);
  void setTaskDockActions(AiTaskProgressDockActions actions);

  AiMessageList* messageList() const { return list_; }
  AiComposer* composer() const { return composer_; }
  QToolButton* railButton() const { return railButton_; }
  QWidget* contentArea() const { return content_; }
  // The layered task dock while it is shown, else none.
  AiTaskProgressDock* taskDock() const;
  AiAttachmentModeMenu* attachmentModeMenu() const { return attachmentMode_; }
  QString statusText() const;

  // The rows the list shows for a state.
  static std::vector<AiMessageItem> messageItems(const AiChatState& state, const QSet<QString>& expandedReasoning,
                                                 AiCapabilityQuestionMemo* memo = nullptr);
  // The layered dock's box in a content area of this size: 12 from the top and the right, at most
  // 286 wide (180 collapsed), down to 12 above the bottom unless collapsed.
  static QRect taskDockGeometry(QSize content, bool collapsed, int collapsedHeight);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeTaskDock();

  AiChatController& controller_;
  QToolButton* railButton_ = nullptr;
  AppIconView* modeIcon_ = nullptr;
  TextBlock* title_ = nullptr;  // one line, cut to whatever width the header leaves it
  AiAttachmentModeMenu* attachmentMode_ = nullptr;
  QWidget* statusDot_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* content_ = nullptr;
  AiMessageList* list_ = nullptr;
  AiCapabilityQuestionMemo capabilityQuestions_;
  AiTaskProgressDock* taskDock_ = nullptr;
  AiTaskProgressDockActions taskDockActions_;
  AiComposer* composer_ = nullptr;
};

}  // namespace app
