#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

#include "app/core/ai_chat/ai_chat_state.h"
#include "app/features/ai_chat/ai_composer_placement.h"
#include "app/features/ai_chat/ai_context_usage_indicator.h"
#include "app/features/ai_chat/ai_draft_attachment_strip.h"

class QLabel;
class QToolButton;

namespace app {

class AiChatController;

// The draft field: Enter sends, Shift+Enter breaks the line; a paste prefers the reply's own
// Markdown, then HTML turned into Markdown, then plain text.
class AiDraftField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit AiDraftField(QWidget* parent = nullptr);
  std::function<void()> onSubmit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
};

// The foot of the conversation pane: the draft's attachment cards, the draft field, the composer
// and persistence errors and the send button (send, stop, pause or resume as the run goes).
class AiComposer : public QWidget {
  Q_OBJECT
 public:
  AiComposer(AiChatController& controller, AiDraftField* field, QWidget* parent = nullptr);
  void setState(const AiChatState& state, int inputHeight);
  // What the attachment cards do; reordering goes to the controller.
  void setAttachmentActions(AiDraftAttachmentActions actions);
  AiDraftAttachmentStrip* attachmentStrip() const { return strip_; }
  AiDraftField* field() const { return field_; }
  AiContextUsageIndicator* contextIndicator() const { return context_; }

 private:
  AiChatController& controller_;
  AiDraftField* field_;
  QLabel* error_ = nullptr;
  QLabel* persistenceError_ = nullptr;
  AiDraftAttachmentStrip* strip_ = nullptr;
  AiDraftAttachmentActions attachmentActions_;
  AiContextUsageIndicator* context_ = nullptr;
  QToolButton* send_ = nullptr;
  AiSendAction action_ = AiSendAction::send;
};

}  // namespace app
