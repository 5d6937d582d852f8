#include <gtest/gtest.h>

#include "app/core/chat/store/ai_chat_conversations.h"

namespace app {
namespace {

ToolInput input(const char* assetId) {
  ToolInput i;
  i.assetId = QString::fromLatin1(assetId);
  i.path = QStringLiteral("/tmp/") + i.assetId;
  return i;
}

QStringList assetIds(const AiChatState& state) {
  QStringList ids;
  for (const ToolInput& i : state.draftAttachments) ids << i.assetId;
  return ids;
}

TEST(AiChatConversations, NewSelectAndRename) {
  common::ManualClock clock(1'000'000);
  AiChatState state = AiChatState::initial(clock).copyWith({.mode = AiChatMode::work, .draft = QStringLiteral("d"),
                                                              .draftAttachments = std::vector{input("a")}});
  clock.advance(5);
  const auto made = newConversation(state, clock);
  EXPECT_EQ(made.state.conversations.front().id, "work-1000005");
  EXPECT_EQ(made.state.conversations.front().title, "新任务");
  EXPECT_EQ(made.state.activeConversationId, "work-1000005");
  EXPECT_TRUE(made.state.draft.isEmpty());
  EXPECT_TRUE(made.state.draftAttachments.empty());
  EXPECT_EQ(made.markDirty, "work-1000005");
  EXPECT_TRUE(made.writeMode && made.writeActiveConversation && made.selectionChanged);

  const auto selected = selectConversation(state, state.conversations[0].id);
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->state.mode, AiChatMode::question);
  EXPECT_EQ(selected->state.draft, "d");  // the draft stays
  EXPECT_FALSE(selectConversation(state, "unknown"));

  EXPECT_FALSE(renameConversation(state, state.conversations[0].id, "   ", clock));
  const auto renamed = renameConversation(state, state.conversations[1].id, "  计划 ", clock);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->state.conversations[1].title, "计划");
  EXPECT_EQ(renamed->markDirty, state.conversations[1].id);
}

TEST(AiChatConversations, DeletingTheOnlyConversationOfAModeEmptiesIt) {
  common::ManualClock clock;
  AiChatState state = AiChatState::initial(clock);
  std::vector<ChatConversation> list = state.conversations;
  list[1].messages = {ChatMessage{.id = QStringLiteral("m"), .role = QStringLiteral("user")}};
  list[1].contextSummary = QStringLiteral("s");
  list[1].title = QStringLiteral("named");
  state = state.copyWith({.conversations = list});
  const auto emptied = deleteConversation(state, list[1].id, clock);
  ASSERT_TRUE(emptied);
  EXPECT_EQ(emptied->state.conversations.size(), 2u);
  EXPECT_EQ(emptied->state.conversations[1].title, "新任务");
  EXPECT_TRUE(emptied->state.conversations[1].messages.empty());
  EXPECT_FALSE(emptied->state.conversations[1].contextSummary);
  EXPECT_EQ(emptied->markDirty, list[1].id);
  EXPECT_FALSE(emptied->deletePersisted);

  // With two question conversations the active one goes and the other becomes active.
  clock.advance(1);
  const AiChatState two = newConversation(state, clock).state;
  const QString activeId = two.activeConversationId;
  const auto removed = deleteConversation(two, activeId, clock);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->state.activeConversationId, state.conversations[0].id);
  EXPECT_EQ(removed->deletePersisted, activeId);
  EXPECT_TRUE(removed->writeActiveConversation);
  const auto inactive = deleteConversation(two, state.conversations[0].id, clock);
  EXPECT_FALSE(inactive->writeActiveConversation);
  EXPECT_EQ(inactive->state.activeConversationId, activeId);
}

TEST(AiChatConversations, DraftAndAttachments) {
  const AiChatState state = AiChatState::initial().copyWith({.draft = QStringLiteral("first \n"), .composerError = QStringLiteral("e")});
  const AiChatState appended = appendDraftText(state, "  word  ");
  EXPECT_EQ(appended.draft, "first\n\nword");
  EXPECT_FALSE(appended.composerError);
  EXPECT_EQ(appendDraftText(state.copyWith({.draft = QStringLiteral(" \n")}), "x").draft, "x");
  EXPECT_EQ(appendDraftText(state, "  ").draft, state.draft);

  AiChatState a = addAttachment(addAttachment(addAttachment(state, input("1")), input("2")), input("3"));
  EXPECT_EQ(assetIds(addAttachment(a, input("1"))), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(assetIds(reorderDraftAttachments(a, 0, 3)), (QStringList{"2", "3", "1"}));
  EXPECT_EQ(assetIds(reorderDraftAttachments(a, 0, 1)), (QStringList{"2", "1", "3"}));
  EXPECT_EQ(assetIds(reorderDraftAttachments(a, 3, 0)), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(assetIds(replaceDraftAttachment(a, "2", input("9"))), (QStringList{"1", "9", "3"}));
  EXPECT_EQ(assetIds(removeDraftAttachment(a, "1")), (QStringList{"2", "3"}));
}

TEST(AiChatConversations, TransfersBringTextAndAttachmentsOrAnImageToRecognise) {
  const AiChatState state = AiChatState::initial();
  ToolTransfer transfer;
  transfer.input = input("shot");
  transfer.text = QStringLiteral(" 请分析当前截图。 ");
  const auto attached = acceptTransfer(state, std::nullopt, transfer);
  EXPECT_EQ(attached.state.draft, "请分析当前截图。");
  EXPECT_EQ(assetIds(attached.state), QStringList{"shot"});
  EXPECT_FALSE(attached.recognizePath);
  EXPECT_EQ(acceptTransfer(state, AiCaptureIntent::ocr, transfer).recognizePath, "/tmp/shot");
  EXPECT_EQ(acceptTransfer(state, AiCaptureIntent::ocr, ToolTransfer{}).state.composerError, "截图识别失败，请重试");
}

}  // namespace
}  // namespace app
