#pragma once

#include <QSet>
#include <QWidget>

#include <functional>

#include "app/core/ai_chat/ai_chat_state.h"
#include "app/features/ai_chat/ai_message_views.h"

class QLabel;
class QToolButton;

namespace app {

class AiAttachmentModeMenu;
class AiChatController;
class AiComposer;
class AiDraftField;
class AiMessageList;
class AppIconView;

// The page-owned values the pane shows.
struct AiConversationPaneView {
  bool showRailButton = false;
  QSet<QString> expandedReasoning;
};

// The right-hand column: a header naming the conversation and whether a reply runs, the message
// list, and the composer at the foot.
class AiConversationPane : public QWidget {
  Q_OBJECT
 public:
  AiConversationPane(AiChatController& controller, AiDraftField* field, std::function<void()> onOpenRail,
                     AiMessageViewActions messageActions, QWidget* parent = nullptr);
  void setState(const AiChatState& state, const AiConversationPaneView& view);

  AiMessageList* messageList() const { return list_; }
  AiComposer* composer() const { return composer_; }
  QToolButton* railButton() const { return railButton_; }
  AiAttachmentModeMenu* attachmentModeMenu() const { return attachmentMode_; }
  QString statusText() const;

  // The rows the list shows for a state.
  static std::vector<AiMessageItem> messageItems(const AiChatState& state, const QSet<QString>& expandedReasoning);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  AiChatController& controller_;
  QToolButton* railButton_ = nullptr;
  AppIconView* modeIcon_ = nullptr;
  QLabel* title_ = nullptr;
  AiAttachmentModeMenu* attachmentMode_ = nullptr;
  QWidget* statusDot_ = nullptr;
  QLabel* status_ = nullptr;
  AiMessageList* list_ = nullptr;
  AiComposer* composer_ = nullptr;
  QString fullTitle_;
};

}  // namespace app
