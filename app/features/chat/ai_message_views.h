#pragma once

#include <QWidget>

#include <functional>
#include <utility>

#include "app/core/chat/store/chat_message.h"
#include "app/features/chat/ai_history_color_cards.h"
#include "app/features/chat/ai_message_actions.h"

class QLabel;
class QToolButton;

namespace app {

class AiResponseContent;
class AppLoadingDots;
class LocalFileChecks;

// One row of the message list: the message and what the list knows about its place.
struct AiMessageItem {
  ChatMessage message;
  int elapsedSeconds = 0;
  bool reasoningExpanded = false;
  bool showCapabilityAction = false;  // the message before asks what the assistant can do
};

// What the message views call back; given by the conversation pane.
struct AiMessageViewActions {
  LocalFileChecks* files = nullptr;  // required
  std::function<void(const ChatMessage&)> onEdit;
  std::function<void(const ChatMessage&)> onPopupEdit;  // none: no pop-up edit
  std::function<void(const QString& messageId)> onToggleReasoning;
  std::function<void()> onOpenCapabilities;
  std::function<void(const QString& messageId)> onResend;
  AiMessageAttachmentStrip::Preview onPreview;
  AiHistoryColorPresenter historyPresenter;
};

// A view of one message that can follow changes of its message in place where its structure
// stays (a streamed reply growing); otherwise the list builds a new one.
class AiMessageView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual bool refresh(const AiMessageItem& item) = 0;
  // Hands the drawn reply over to the view that replaces this one (a reply that completes gets a
  // new row, but its text is drawn already); none when there is nothing to hand over.
  virtual AiResponseContent* takeContent() { return nullptr; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // The rows of this view from `top` to `bottom` are in or near the list's view: a long reply
  // keeps only the runs there shown, so that a frame paints and clips a few runs, not hundreds.
  virtual void showPart(int top, int bottom) {
    Q_UNUSED(top);
    Q_UNUSED(bottom);
  }
  // Whether something inside asked for a new layout since the list last took this flag: only
  // such rows are measured again.
  bool takeLayoutChange() { return std::exchange(layoutChanged_, false); }

 protected:
  bool event(QEvent* event) override;

 private:
  bool layoutChanged_ = false;
};

// Builds the view of a list row: a notice, a user bubble or a reply. A reply takes over `drawn`,
// the content its row had before, when given.
AiMessageView* createMessageView(const AiMessageItem& item, const AiMessageViewActions& actions, QWidget* parent,
                                 AiResponseContent* drawn = nullptr);

// The user-facing summary, status code and details of a failed reply's error log.
struct AiReplyErrorDetails {
  QString summary;
  QString details;
  std::optional<int> statusCode;
};
AiReplyErrorDetails replyErrorDetails(const std::optional<QString>& error);

// "正在思考中 · 4s" or "正在生成中 · 4s" while a reply is sent.
QString replyProgressText(const ChatMessage& message, int elapsedSeconds);
QString thinkingLabel(std::int64_t thinkingCount);
// The note under a user message about how its images were sent; empty for none.
QString attachmentSendNote(const ChatMessage& message);

}  // namespace app
