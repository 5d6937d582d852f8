#include "app/core/chat/store/ai_chat_store_messages.h"

#include <QThreadPool>

#include <functional>

#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/off_thread.h"

namespace app {

using common::Json;

namespace {

// On the thread pool: a long conversation is megabytes of text, which the window's loop would be
// held reading.
AiChatStoredConversations readConversations(const Json& list, const common::Clock& clock) {
  AiChatStoredConversations read;
  read.conversations = conversationsFromJson(list, clock, &read.problems);
  return read;
}

}  // namespace

QCoro::Task<AiChatStoredConversations> AiChatStoreGateway::loadConversations() {
  const common::Clock& clock = clock_;  // the clock outlives this gateway, which may go while it waits
  QCoro::Task<AiChatLoadReply> loading = MessageLine(invokeMain_, DesktopWindowKind::aiChat).send(kAiChatLoad, NoPayload());
  AiChatLoadReply reply = co_await std::move(loading);
  // The list is moved into the work and the result handed back without a copy.
  QCoro::Task<AiChatStoredConversations> reading = offThread(
      *QThreadPool::globalInstance(), std::bind_front(&readConversations, std::move(reply.conversations), std::cref(clock)));
  AiChatStoredConversations stored = co_await std::move(reading);
  co_return stored;
}

QCoro::Task<void> AiChatStoreGateway::saveConversation(ChatConversation conversation) {
  // Written and sent before the first wait: a window that closes right after still has its saves
  // taken by the main window, and saves and deletes reach the store in the order they were made.
  QCoro::Task<AiChatSaveReply> saving = MessageLine(invokeMain_, DesktopWindowKind::aiChat)
                                            .send(kAiChatSave, AiChatSaveRequest{.conversation = conversationToJson(conversation)});
  co_await std::move(saving);
}

QCoro::Task<void> AiChatStoreGateway::deleteConversation(QString id) {
  QCoro::Task<AiChatDeleteReply> deleting =
      MessageLine(invokeMain_, DesktopWindowKind::aiChat).send(kAiChatDelete, AiChatDeleteRequest{.id = std::move(id)}, QString());
  co_await std::move(deleting);
}

}  // namespace app
