#include <gtest/gtest.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/store/ai_context_usage.h"
#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/chat/store/ai_task_progress.h"

namespace app {
namespace {

using common::Json;

TEST(AiChatState, StartsWithTwoConversationsOfOneClockReading) {
  common::ManualClock clock(1'765'000'000'123'456);
  const AiChatState state = AiChatState::initial(clock);
  ASSERT_EQ(state.conversations.size(), 2u);
  EXPECT_EQ(state.conversations[0].id, "question-1765000000123456");
  EXPECT_EQ(state.conversations[0].title, "新对话");
  EXPECT_EQ(state.conversations[1].id, "work-1765000000123456");
  EXPECT_EQ(state.conversations[1].title, "新任务");
  EXPECT_EQ(state.conversations[1].mode, AiChatMode::work);
  EXPECT_EQ(state.activeConversation().id, state.conversations[0].id);
  EXPECT_TRUE(state.loadingConfiguration);
  EXPECT_EQ(state.visibleConversations().size(), 1u);
}

TEST(AiChatState, ClearFlagsWinAndAbsentFieldsKeepTheirValues) {
  const AiChatState start = AiChatState::initial().copyWith(
      {.draft = QStringLiteral("hello"), .composerError = QStringLiteral("old"), .persistenceError = QStringLiteral("p")});
  const AiChatState next = start.copyWith({.composerError = QStringLiteral("new"), .clearComposerError = true});
  EXPECT_FALSE(next.composerError);
  EXPECT_EQ(next.persistenceError, "p");
  EXPECT_EQ(next.draft, "hello");
  EXPECT_EQ(start.composerError, "old");  // the old value is never changed
  EXPECT_EQ(start.copyWith({.composerError = QStringLiteral("x")}).composerError, "x");
  const AiChatState failed = start.copyWith(
      {.requestFailure = ai::AiGatewayFailure(ai::AiFailureCode::timedOut, QStringLiteral("超时"), true)});
  ASSERT_TRUE(failed.requestFailure);
  EXPECT_EQ(failed.requestFailure->message(), "超时");
  EXPECT_FALSE(failed.copyWith({.clearRequestFailure = true}).requestFailure);
}

TEST(AiChatState, ActiveModelIsOnlyAnEnabledModelOfTheSelectedProvider) {
  ConfiguredAiProvider provider;
  provider.id = QStringLiteral("p");
  ConfiguredAiModel on;
  on.id = QStringLiteral("on");
  ConfiguredAiModel off;
  off.id = QStringLiteral("off");
  off.enabled = false;
  provider.models = {on, off};
  const AiChatState state = AiChatState::initial().copyWith({.providers = std::vector{provider}, .providerId = QStringLiteral("p")});
  ASSERT_TRUE(state.activeProvider());
  EXPECT_EQ(state.copyWith({.modelId = QStringLiteral("on")}).activeModel()->id, "on");
  EXPECT_EQ(state.copyWith({.modelId = QStringLiteral("off")}).activeModel(), nullptr);
  EXPECT_EQ(state.copyWith({.providerId = QStringLiteral("other"), .modelId = QStringLiteral("on")}).activeModel(), nullptr);
}

TEST(ChatConversation, CopyWithAlwaysMovesUpdatedAtAndKeepsIdentity) {
  common::ManualClock clock;
  const ChatConversation start = ChatConversation::fresh(AiChatMode::work, ChatDateTime::now(clock));
  clock.advance(5'000);
  const ChatConversation next = start.copyWith({}, clock);
  EXPECT_EQ(next.updatedAt.microsSinceEpoch, start.updatedAt.microsSinceEpoch + 5'000);
  EXPECT_EQ(next.createdAt, start.createdAt);
  EXPECT_EQ(next.id, start.id);
  EXPECT_EQ(next.copyWith({.contextSummary = QStringLiteral("s")}, clock).contextSummary, "s");
}

TEST(ChatConversation, TitlesFromADraftNeverSplitACharacter) {
  EXPECT_EQ(conversationTitleFromDraft("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(conversationTitleFromDraft("短"), "短");
  const QString emojiAtTheCut = QString(23, 'a') + QString::fromUtf8("😀") + "b";
  EXPECT_EQ(conversationTitleFromDraft(emojiAtTheCut), QString(23, 'a'));
}

TEST(ChatMessage, CopyWithChangesOnlyTheGivenFields) {
  ChatMessage message;
  message.id = QStringLiteral("m");
  message.reasoning = QStringLiteral("why");
  message.toolCallId = QStringLiteral("t");
  const ChatMessage next = message.copyWith({.content = QStringLiteral("c"), .status = ChatMessageStatus::failed});
  EXPECT_EQ(next.content, "c");
  EXPECT_EQ(next.status, ChatMessageStatus::failed);
  EXPECT_EQ(next.reasoning, "why");
  EXPECT_EQ(next.toolCallId, "t");
}

TEST(AiTaskProgress, CountsCompleteSteps) {
  AiTaskProgress progress{.messageId = QStringLiteral("m")};
  EXPECT_EQ(progress.fraction(), 0.0);
  EXPECT_EQ(progress.percent(), 0);
  progress = progress.copyWith({.steps = std::vector<AiTaskStep>{{.status = AiTaskStepStatus::complete},
                                                                  {.status = AiTaskStepStatus::active},
                                                                  {.status = AiTaskStepStatus::complete}}});
  EXPECT_EQ(progress.completedCount(), 2);
  EXPECT_NEAR(progress.fraction(), 2.0 / 3.0, 1e-12);
  EXPECT_EQ(progress.percent(), 67);
  EXPECT_EQ(progress.messageId, "m");
}

TEST(AiContextUsage, PercentAndLabel) {
  struct Case {
    int used;
    int window;
    double percent;
    const char* label;
  };
  const Case cases[] = {{5, 0, 0.0, "0%"},           {1, 1'000'000, 0.0001, "<0.01%"}, {2, 1'000, 0.2, "0.20%"},
                        {5, 1'000, 0.5, "0.50%"},     {4226, 10'000, 42.26, "42.3%"},   {2'000, 1'000, 100.0, "100.0%"},
                        {0, 1'000, 0.0, "0%"}};
  for (const Case& c : cases) {
    const AiContextUsage usage{.usedTokens = c.used, .contextWindow = c.window};
    EXPECT_NEAR(usage.percent(), c.percent, 1e-9) << c.used << "/" << c.window;
    EXPECT_EQ(usage.percentLabel(), QString::fromUtf8(c.label)) << c.used << "/" << c.window;
  }
}

TEST(AiHistoryColor, ReadsOnlyCardsWithARecordAndAnArgbInRange) {
  const auto card = [](Json argb) { return Json{{"recordId", "r1"}, {"title", "t"}, {"argb", argb}}; };
  for (const Json& bad : {card(-1), card(4294967296LL), card(1.5), card("255"), Json{{"recordId", ""}, {"argb", 1}},
                          Json{{"argb", 1}}, Json::array()}) {
    EXPECT_FALSE(historyColorFromJson(bad)) << bad.dump();
  }
  const auto top = historyColorFromJson(card(4294967295LL));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->argb, 4294967295LL);
  EXPECT_EQ(historyColorToJson(*top).dump(), R"({"recordId":"r1","title":"t","argb":4294967295})");
  EXPECT_EQ(historyColorFromJson(Json{{"recordId", "r"}, {"argb", 7}})->title, "历史色卡");
  EXPECT_EQ(historyColorsFromJson(Json::array({card(1), card(-1), "x", card(2)})).size(), 2u);
}

}  // namespace
}  // namespace app
