// The page's reply edit flows: a reply edited by blocks in its dialog and sent through the
// controller, and a reply image edited in the image editor and taken back.
#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/core/chat/reply/ai_reply_image_actions.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_reply_edit_dialog.h"
#include "app/features/chat/ai_reply_image_return_dialog.h"

// Coroutines here name every task before awaiting it and check that the page is still there
// after each wait. What an unfinished wait uses is held by its own frame, so a page or dialog that
// goes away meanwhile leaves nothing dangling.
namespace app {
namespace {

QCoro::Task<ToolInput> prepareWith(std::shared_ptr<const AiReplyImageActions> actions, ToolInput image) {
  auto preparing = actions->prepare(std::move(image));
  co_return co_await preparing;
}

QCoro::Task<ToolInput> exportWith(std::shared_ptr<AiReplyImageEditing> editing) {
  auto exporting = editing->exportEdited();
  co_return co_await exporting;
}

QCoro::Task<std::optional<ToolInput>> noEditedImage() { co_return std::nullopt; }

}  // namespace

QCoro::Task<void> AiChatWindowPage::editReplyMessage(ChatMessage message) {
  QPointer<AiChatWindowPage> guard(this);
  const QString conversationId = controller_.state().activeConversationId;
  AiReplyEditDialogInputs inputs;
  inputs.content = message.content;
  for (const ToolInput& input : viewableMessageImages(message, files_))
    if (input.kind != ToolInputKind::text) inputs.images.push_back(input);
  inputs.onEditImage = [guard](ToolInput image) {
    return guard ? guard->editReplyImage(std::move(image)) : noEditedImage();
  };
  inputs.prepareImage = [actions = replyImages_](ToolInput image) { return prepareWith(actions, std::move(image)); };
  inputs.ensureSendable = [guard, conversationId]() -> std::optional<QString> {
    if (!guard || guard->controller_.state().activeConversationId != conversationId)
      return QStringLiteral("当前会话已切换，请回到原会话再发送");
    if (guard->controller_.state().sending) return QStringLiteral("请等待当前回复完成后再发送");
    return std::nullopt;
  };
  inputs.messageId = message.id;
  inputs.version = AiReplyEditRequest::fingerprint(message.content, message.attachments);
  auto asking = showAiReplyEditDialog(this, std::move(inputs));
  const std::optional<AiReplyEditResult> result = co_await asking;
  if (!guard || !result || !result->request) co_return;
  auto sending = controller_.sendReplyEdit(result->request);
  co_await sending;
}

QCoro::Task<std::optional<ToolInput>> AiChatWindowPage::editReplyImage(ToolInput image) {
  QPointer<AiChatWindowPage> guard(this);
  auto preparing = prepareWith(replyImages_, std::move(image));
  const ToolInput prepared = co_await preparing;  // its failure is the caller's to show
  if (!guard) co_return std::nullopt;
  if (!d_.replyImageEditor) throw std::runtime_error("图片编辑器不可用");
  std::shared_ptr<AiReplyImageEditing> editing = d_.replyImageEditor(prepared);
  if (!editing) throw std::runtime_error("图片编辑器不可用");
  QPointer<QWidget> editor = editing->createEditor(nullptr);
  auto asking = showAiReplyImageReturnDialog(this, editor, [editing] { return exportWith(editing); });
  const std::optional<ToolInput> edited = co_await asking;
  // Whatever the outcome: the editor's view goes first, then the editing it shows.
  delete editor.data();
  editing.reset();
  if (!guard) co_return std::nullopt;
  co_return edited;
}

}  // namespace app
