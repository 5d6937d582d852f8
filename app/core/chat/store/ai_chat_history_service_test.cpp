// The whole road of a chat window's conversations on real parts: the window's persistence, its
// store gateway, the main window's registered "aiChat.*" messages, the history service's write
// queue, the chat store and a real SQLite file with attachment copies on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/chat/store/ai_chat_history_store.h"
#include "app/core/chat/store/ai_chat_persistence.h"
#include "app/core/chat/store/ai_chat_store_messages.h"
#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

class ChatThroughHistoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryServiceConfig config;
    config.applicationSupportDirectory = dir.path();
    config.makeAiChatStore = aiChatStoreFactory(dir.path());
    service = std::make_unique<HistoryService>(std::move(config));
    common::waitForTask(service->initialize());
    registerAiChatMessages(registry, aiChatConversationsOf(*service));
  }

  std::shared_ptr<AiChatStoreGateway> gateway() {
    return std::make_shared<AiChatStoreGateway>(
        [this](DesktopWindowKind kind, MessageName name, Json payload) -> QCoro::Task<Json> {
          const QString method = name.toQString();
          MessageContext context;
          context.kind = desktopWindowKindName(kind);
          context.method = std::move(method);
          context.payload = std::move(payload);
          co_return co_await registry.dispatch(std::move(context));
        });
  }

  std::unique_ptr<AiChatPersistence> window(AiChatState& state) {
    AiChatPersistence::Options options;
    options.debounce = std::chrono::milliseconds(1);
    return std::make_unique<AiChatPersistence>(
        gateway(),
        AiChatPersistence::Hooks{.state = [&state]() -> const AiChatState& { return state; },
                                 .setState = [&state](AiChatState next) { state = std::move(next); }},
        std::move(options));
  }

  QString attachmentFiles() const { return dir.filePath("Tolvane/history/ai_attachments/files"); }

  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
  MessageRegistry registry{MessageRegistry::failWith("UNKNOWN_MESSAGE")};
};

TEST_F(ChatThroughHistoryFixture, ConversationsAndAttachmentsSurviveANewWindow) {
  AiChatState first = AiChatState::initial();
  auto persistence = window(first);
  common::waitForTask(persistence->restoreFromStore());
  // The empty store got both start conversations; now one gets a message with a picture.
  const QString picture = dir.filePath("capture.png");
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png bytes");
  }
  ToolInput input;
  input.assetId = QStringLiteral("capture-1");
  input.path = picture;
  ChatMessage message;
  message.id = QStringLiteral("message-1");
  message.role = QStringLiteral("user");
  message.content = QStringLiteral("这是什么？");
  message.attachments = {input};
  message.createdAt = ChatDateTime::now();
  std::vector<ChatConversation> conversations = first.conversations;
  conversations[0] = conversations[0].copyWith({.messages = std::vector{message}});
  first = first.copyWith({.conversations = conversations});
  persistence->markDirty(conversations[0].id);
  common::waitForTask(persistence->flushAndDispose());
  QFile::remove(picture);  // the source goes; the managed copy stays

  AiChatState second = AiChatState::initial();
  auto next = window(second);
  common::waitForTask(next->restoreFromStore());
  ASSERT_EQ(second.conversations.size(), 2u);
  const ChatConversation* restored = second.conversationById(conversations[0].id);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->messages.size(), 1u);
  const ToolInput& kept = restored->messages[0].attachments.at(0);
  EXPECT_EQ(kept.missing, false);
  EXPECT_EQ(kept.originalPath, picture);
  EXPECT_TRUE(kept.path.startsWith(attachmentFiles()));
  EXPECT_TRUE(QFile::exists(kept.path));
  EXPECT_FALSE(second.persistenceError);

  // Deleting the conversation removes its only copy.
  next->deletePersisted(conversations[0].id);
  common::waitForTask(next->flushAndDispose());
  EXPECT_TRUE(QDir(attachmentFiles()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(common::waitForTask(aiChatConversationsOf(*service).load()).size(), 1u);
}

TEST_F(ChatThroughHistoryFixture, TheStoresRefusalReachesTheWindowAsASaveFailure) {
  const Json bad = {{"id", "c1"}, {"title", "t"}, {"mode", "question"},
                    {"messages", Json::array({Json{{"id", "m1"}, {"role", "user"}, {"content", "a"}},
                                              Json{{"id", "m1"}, {"role", "user"}, {"content", "b"}}})}};
  try {
    common::waitForTask(gateway()->saveConversation(*conversationFromJson(bad)));
    FAIL() << "a repeated message id was stored";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("消息 ID 重复：m1"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(common::waitForTask(gateway()->loadConversations()).conversations.empty());
}

// Saves and deletes reach the store in the order they were made, though a long conversation takes
// longer to write than a short one.
TEST_F(ChatThroughHistoryFixture, SavesAndDeletesKeepTheirOrder) {
  const auto conversation = [](const char* id, const QString& text) {
    const Json json = {{"id", id}, {"title", "t"}, {"mode", "question"},
                       {"messages", Json::array({Json{{"id", std::string("m-") + id}, {"role", "user"}, {"content", text.toStdString()}}})}};
    return *conversationFromJson(json);
  };
  const QString longText(4 << 20, QLatin1Char('x'));
  const auto chat = gateway();
  auto earlier = chat->saveConversation(conversation("kept", longText));
  auto later = chat->saveConversation(conversation("kept", QStringLiteral("the last word")));
  auto saved = chat->saveConversation(conversation("gone", longText));
  auto deleted = chat->deleteConversation(QStringLiteral("gone"));
  common::waitForTask(std::move(earlier));
  common::waitForTask(std::move(later));
  common::waitForTask(std::move(saved));
  common::waitForTask(std::move(deleted));

  const std::vector<ChatConversation> stored = common::waitForTask(chat->loadConversations()).conversations;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, QStringLiteral("kept"));
  ASSERT_EQ(stored[0].messages.size(), 1u);
  EXPECT_EQ(stored[0].messages[0].content, QStringLiteral("the last word"));
}

}  // namespace
}  // namespace app
