#include <gtest/gtest.h>

#include "app/core/chat/store/ai_chat_session.h"
#include "app/core/chat/store/ai_chat_session_codec.h"
#include "app/core/chat/store/chat_conversation_codec.h"

namespace app {
namespace {

using common::Json;

AiChatState busyState(const common::Clock& clock) {
  AiChatState state = AiChatState::initial(clock);
  ChatMessage message;
  message.id = QStringLiteral("message-1");
  message.role = QStringLiteral("user");
  message.content = QStringLiteral("你好");
  std::vector<ChatConversation> conversations = state.conversations;
  conversations[1].messages = {message};
  conversations[1].contextSummary = QStringLiteral("summary");
  ToolInput input;
  input.assetId = QStringLiteral("a1");
  input.path = QStringLiteral("/tmp/a.png");
  return state.copyWith({.conversations = conversations,
                         .activeConversationId = conversations[1].id,
                         .mode = AiChatMode::work,
                         .draft = QStringLiteral("draft"),
                         .draftAttachments = std::vector{input},
                         .providerId = QStringLiteral("p"),
                         .modelId = QStringLiteral("m"),
                         .thinkingLevel = ThinkingLevel::deep,
                         .permissionMode = PermissionMode::ask,
                         .globalCapabilities = std::vector{AiAgentCapability::shell, AiAgentCapability::files},
                         .sending = true,
                         .elapsedSeconds = 7,
                         .taskRunStatus = AiTaskRunStatus::paused,
                         .composerError = QStringLiteral("x")});
}

TEST(AiChatSession, ExportThenRestoreGivesAnEqualSessionMap) {
  common::ManualClock clock;
  const Json session = exportSession(busyState(clock));
  std::vector<std::string> keys;
  for (const auto& [key, value] : session.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"conversations", "activeConversationId", "mode", "draft", "draftAttachments",
                                            "providerId", "modelId", "thinkingLevel", "contextMode", "permissionMode",
                                            "attachmentMode", "globalCapabilities"}));
  EXPECT_EQ(session["globalCapabilities"], Json::array({"shell", "files"}));
  clock.advance(10'000'000);
  const auto restored = restoreSessionState(AiChatState::initial(clock), sessionFromJson(session, clock));
  ASSERT_TRUE(restored);
  EXPECT_EQ(exportSession(*restored), session);
  EXPECT_FALSE(restored->sending);
  EXPECT_EQ(restored->elapsedSeconds, 0);
  EXPECT_EQ(restored->taskRunStatus, AiTaskRunStatus::idle);
  EXPECT_FALSE(restored->composerError);
}

TEST(AiChatSession, MissingAndUnknownValuesKeepTheReceivingWindowsOwn) {
  common::ManualClock clock;
  const AiChatState receiving = AiChatState::initial(clock).copyWith(
      {.providerId = QStringLiteral("mine"), .globalCapabilities = std::vector{AiAgentCapability::ocr}});
  Json session = exportSession(busyState(clock));
  session["activeConversationId"] = "gone";
  session["globalCapabilities"] = Json::array();
  session["mode"] = "neither";
  session.erase("providerId");
  const auto restored = restoreSessionState(receiving, sessionFromJson(session, clock));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->activeConversationId, restored->conversations.front().id);
  EXPECT_EQ(restored->globalCapabilities, std::vector{AiAgentCapability::ocr});
  EXPECT_EQ(restored->mode, receiving.mode);
  EXPECT_EQ(restored->providerId, "mine");

  EXPECT_FALSE(restoreSessionState(receiving, sessionFromJson(Json{{"conversations", Json::array({"junk"})}}, clock)));
  EXPECT_FALSE(restoreSessionState(receiving, sessionFromJson(Json::object(), clock)));
  for (const Json& bad : {Json{{"conversations", "x"}}, Json{{"conversations", Json::array()}, {"draftAttachments", 5}},
                          Json{{"conversations", Json::array({Json{{"id", "c"}, {"title", "t"}, {"messages", 3}}})}}}) {
    EXPECT_THROW(restoreSessionState(receiving, sessionFromJson(bad, clock)), common::JsonTypeError) << bad.dump();
  }
}

TEST(AiChatSession, StoredSelectionsAreAppliedAgainAfterATransfer) {
  ConfiguredAiProvider provider;
  provider.id = QStringLiteral("p");
  provider.defaultModelId = QStringLiteral("d");
  ConfiguredAiModel other;
  other.id = QStringLiteral("other");
  ConfiguredAiModel fallback;
  fallback.id = QStringLiteral("d");
  provider.models = {other, fallback};
  common::ManualClock clock;
  const AiChatState state = AiChatState::initial(clock).copyWith(
      {.providers = std::vector{provider}, .providerId = QStringLiteral("session"), .modelId = QStringLiteral("sm")});
  const QString workId = state.conversations[1].id;

  const AiChatState applied = applyStoredSelections(
      state, {.mode = QStringLiteral("work"), .activeConversation = state.conversations[0].id, .provider = QStringLiteral("p"),
              .model = QStringLiteral("missing"), .thinking = QStringLiteral("quick"), .context = QStringLiteral("bogus")});
  EXPECT_EQ(applied.mode, AiChatMode::work);
  EXPECT_EQ(applied.activeConversationId, workId);  // the stored active one has the other mode
  EXPECT_EQ(applied.providerId, "p");
  EXPECT_EQ(applied.modelId, "d");
  EXPECT_EQ(applied.thinkingLevel, ThinkingLevel::quick);
  EXPECT_EQ(applied.contextMode, ContextMode::automatic);

  // A stored provider this window does not offer leaves the session's ids.
  const AiChatState kept = applyStoredSelections(state, {.provider = QStringLiteral("disabled"), .model = QStringLiteral("x")});
  EXPECT_EQ(kept.providerId, "session");
  EXPECT_EQ(kept.modelId, "sm");
  EXPECT_EQ(applyStoredSelections(state, {.activeConversation = workId}).mode, AiChatMode::work);
}

}  // namespace
}  // namespace app
