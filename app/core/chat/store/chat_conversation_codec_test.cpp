#include <gtest/gtest.h>

#include "app/core/chat/store/chat_conversation_codec.h"

namespace app {
namespace {

using common::Json;

ChatConversation fullConversation() {
  ChatConversation c = ChatConversation::fresh(AiChatMode::work, ChatDateTime{1'772'327'702'345'678});
  c.title = QStringLiteral("任务");
  c.contextSummary = QStringLiteral("summary");
  c.contextSummaryThroughMessageId = QStringLiteral("m1");
  ChatMessage m;
  m.id = QStringLiteral("m1");
  m.role = QStringLiteral("assistant");
  m.content = QStringLiteral("答案");
  m.kind = ChatMessageKind::contextNotice;
  ToolInput input;
  input.assetId = QStringLiteral("a1");
  input.path = QStringLiteral("/tmp/a.png");
  input.managedSha256 = QStringLiteral("ab");
  input.missing = false;
  m.attachments = {input};
  m.status = ChatMessageStatus::failed;
  m.thinkingLevel = ThinkingLevel::deep;
  m.contextMode = ContextMode::recent12Turns;
  m.permissionMode = PermissionMode::always;
  m.attachmentMode = AiAttachmentSendMode::ocrText;
  m.sourceAttachmentCount = 2;
  m.reasoning = QStringLiteral("r");
  m.thinkingCount = 3;
  m.durationMs = 1200;
  m.promptTokens = 10;
  m.completionTokens = 20;
  m.contextSignature = QStringLiteral("sig");
  m.toolCallId = QStringLiteral("call");
  m.toolName = QStringLiteral("file.read");
  m.toolCalls = {AiAgentToolCall{QStringLiteral("c1"), QStringLiteral("file.read"), Json{{"path", "x"}}}};
  m.historyColors = {AiHistoryColor{QStringLiteral("rec"), QStringLiteral("t"), 0xFF112233}};
  m.error = QStringLiteral("e");
  m.createdAt = ChatDateTime{1'772'327'702'345'000};
  c.messages = {m};
  return c;
}

TEST(ChatJson, WritesEveryKeyInOrderAndReadsBackTheSameMap) {
  const Json written = conversationToJson(fullConversation());
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "mode", "messages", "contextSummary",
                                            "contextSummaryThroughMessageId", "createdAt", "updatedAt"}));
  std::vector<std::string> messageKeys;
  for (const auto& [key, value] : written["messages"][0].items()) messageKeys.push_back(key);
  EXPECT_EQ(messageKeys,
            (std::vector<std::string>{"id", "role", "content", "kind", "attachments", "status", "providerId", "modelId",
                                      "thinkingLevel", "contextMode", "permissionMode", "attachmentMode",
                                      "sourceAttachmentCount", "reasoning", "thinkingCount", "durationMs",
                                      "promptTokens", "completionTokens", "contextSignature", "toolCallId", "toolName",
                                      "historyColors", "toolCalls", "error", "createdAt"}));
  // Shanghai time, microseconds kept when they are not zero.
  EXPECT_EQ(written["createdAt"], "2026-03-01T09:15:02.345678");
  EXPECT_EQ(written["messages"][0]["createdAt"], "2026-03-01T09:15:02.345");
  EXPECT_EQ(written["messages"][0]["attachments"][0]["managedSha256"], "ab");
  const auto read = conversationFromJson(written);
  ASSERT_TRUE(read);
  EXPECT_EQ(conversationToJson(*read), written);
}

TEST(ChatJson, ReadsMissingAndUnknownValuesWithTheirDefaults) {
  common::ManualClock clock(1'700'000'000'000'000);
  const Json stored = {{"id", "q-1"},
                       {"title", ""},
                       {"mode", "nonsense"},
                       {"messages",
                        Json::array({Json{{"id", "m1"}, {"role", "assistant"}, {"content", ""}, {"status", "sending"},
                                          {"thinkingLevel", "max"}, {"sourceAttachmentCount", 2.9},
                                          {"historyColors", "bad"}, {"createdAt", "yesterday"},
                                          {"attachments", Json::array({Json{{"assetId", "a"}}, 5})},
                                          {"toolCalls", Json::array({1, Json{{"id", "c"}, {"name", "n"}}})}},
                                     Json{{"id", "m2"}, {"role", "user"}},  // no content: dropped
                                     "not a message"})}};
  const auto c = conversationFromJson(stored, clock);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mode, AiChatMode::question);
  EXPECT_EQ(c->title, "");
  EXPECT_EQ(c->createdAt.microsSinceEpoch, clock.wallMicros());
  ASSERT_EQ(c->messages.size(), 1u);
  const ChatMessage& m = c->messages[0];
  EXPECT_EQ(m.status, ChatMessageStatus::cancelled);
  EXPECT_EQ(m.kind, ChatMessageKind::message);
  EXPECT_EQ(m.thinkingLevel, ThinkingLevel::balanced);
  EXPECT_EQ(m.sourceAttachmentCount, 2);
  EXPECT_TRUE(m.historyColors.empty());
  EXPECT_TRUE(m.attachments.empty());
  EXPECT_FALSE(m.createdAt);
  ASSERT_EQ(m.toolCalls.size(), 1u);
  EXPECT_EQ(m.toolCalls[0].id, "c");
  EXPECT_FALSE(conversationFromJson(Json{{"id", 5}, {"title", "t"}}));
  EXPECT_FALSE(conversationFromJson(Json::array()));
}

TEST(ChatJson, AFieldOfTheWrongKindFailsAStrictReadAndIsSkippedInALenientOne) {
  const Json good = {{"id", "m1"}, {"role", "user"}, {"content", "hi"}};
  Json badMessage = good;
  badMessage["id"] = "m2";
  badMessage["attachments"] = "a string";
  const Json list = Json::array({
      Json{{"id", "c1"}, {"title", "a"}, {"messages", Json::array({good, badMessage})}},
      Json{{"id", "c2"}, {"title", "b"}, {"messages", "not a list"}},
      Json{{"id", "c3"}, {"title", "c"}, {"contextSummary", 7}},
      Json{{"id", "c1"}, {"title", "repeat"}},
      Json{{"id", "c4"}, {"title", "d"}},
  });
  EXPECT_THROW(conversationsFromJson(list), common::JsonTypeError);
  for (const char* field : {"durationMs", "reasoning", "toolCalls"}) {
    Json message = good;
    message[field] = Json::object();
    EXPECT_THROW(messageFromJson(message), common::JsonTypeError) << field;
  }

  ChatReadProblems problems;
  const auto conversations = conversationsFromJson(list, common::systemClock(), &problems);
  ASSERT_EQ(conversations.size(), 2u);
  EXPECT_EQ(conversations[0].id, "c1");
  EXPECT_EQ(conversations[0].title, "a");
  ASSERT_EQ(conversations[0].messages.size(), 1u);
  EXPECT_EQ(conversations[1].id, "c4");
  ASSERT_EQ(problems.size(), 3);
  EXPECT_TRUE(problems[0].contains("m2")) << problems[0].toStdString();
  EXPECT_TRUE(problems[1].contains("c2"));
}

TEST(ChatDateTime, ReadsAnyIsoDateTime) {
  const auto local = ChatDateTime::fromText(QStringLiteral("2026-03-01T09:15:02.345"));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->toText(), "2026-03-01T09:15:02.345");
  EXPECT_EQ(ChatDateTime::fromText(QStringLiteral("2026-03-01T01:15:02.345678Z"))->toText(), "2026-03-01T09:15:02.345678");
  EXPECT_EQ(ChatDateTime::fromText(QStringLiteral("2026-03-01T09:15:02"))->toText(), "2026-03-01T09:15:02.000");
  EXPECT_FALSE(ChatDateTime::fromText(QStringLiteral("tomorrow")));
}

}  // namespace
}  // namespace app
