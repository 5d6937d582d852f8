#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/ai_composer_add_menu.h"
#include "app/features/chat/ai_composer_placement.h"
#include "app/features/chat/ai_context_usage_indicator.h"
#include "app/features/chat/ai_draft_attachment_strip.h"

class QFrame;
class QLabel;
class QToolButton;

namespace app {

class AiChatController;
class AiModelMenu;
class AiPermissionMenu;
class AiThinkingMenu;

// What the composer hands to the page beyond its cards: the add menu's entries and a dropped image.
struct AiComposerActions {
  AiComposerAddActions add;
  std::function<void(const ToolInput&)> onDropAttachment;
};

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

// The foot of the conversation pane: the draft's attachment cards in a box of their own, then
// the draft field, the composer and persistence errors and the controls row (add, permission,
// context, model and thinking menus and the send button). It takes image inputs dropped on it.
class AiComposer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 860;
  static constexpr int kPlainRowWidth = 535;

  AiComposer(AiChatController& controller, AiDraftField* field, QWidget* parent = nullptr);
  void setState(const AiChatState& state, int inputHeight);
  // What the attachment cards do; reordering goes to the controller.
  void setAttachmentActions(AiDraftAttachmentActions actions);
  void setComposerActions(AiComposerActions actions);
  AiDraftAttachmentStrip* attachmentStrip() const { return strip_; }
  AiDraftField* field() const { return field_; }
  AiContextUsageIndicator* contextIndicator() const { return context_; }
  AiComposerAddButton* addButton() const { return add_; }
  AiPermissionMenu* permissionMenu() const { return permission_; }
  AiModelMenu* modelMenu() const { return model_; }
  AiThinkingMenu* thinkingMenu() const { return thinking_; }
  bool dropHighlighted() const { return dropHighlighted_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void setDropHighlighted(bool on);
  void paintBoxes();
  void styleField(int inputHeight);
  void showSendAction();
  void send();

  AiChatController& controller_;
  AiDraftField* field_;
  QFrame* stripBox_ = nullptr;
  QFrame* inputBox_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* persistenceError_ = nullptr;
  AiDraftAttachmentStrip* strip_ = nullptr;
  AiDraftAttachmentActions attachmentActions_;
  AiComposerActions actions_;
  AiComposerAddButton* add_ = nullptr;
  AiPermissionMenu* permission_ = nullptr;
  AiContextUsageIndicator* context_ = nullptr;
  AiModelMenu* model_ = nullptr;
  AiThinkingMenu* thinking_ = nullptr;
  QToolButton* send_ = nullptr;
  AiSendAction action_ = AiSendAction::send;
  AiSendAction shownAction_ = AiSendAction::send;
  bool dropHighlighted_ = false;
  int styledInputHeight_ = -1;
};

}  // namespace app
