#include <gtest/gtest.h>

#include "app/features/chat/ai_conversation_pane.h"

namespace app {
namespace {

AiChatState stateWith(std::vector<ChatMessage> messages) {
  AiChatState state = AiChatState::initial();
  std::vector<ChatConversation> all = state.conversations;
  for (ChatConversation& c : all)
    if (c.id == state.activeConversationId) c.messages = std::move(messages);
  return state.copyWith({.conversations = std::move(all)});
}

std::vector<bool> capabilityActions(const AiChatState& state, AiCapabilityQuestionMemo* memo) {
  std::vector<bool> shown;
  for (const AiMessageItem& item : AiConversationPane::messageItems(state, {}, memo)) shown.push_back(item.showCapabilityAction);
  return shown;
}

TEST(AiConversationPaneTest, TheCapabilityActionFollowsAQuestionAboutWhatTheAssistantCanDo) {
  std::vector<ChatMessage> messages{
      {.id = "u1", .role = "user", .content = QStringLiteral("你能帮我做什么")},
      {.id = "a1", .role = "assistant", .content = QStringLiteral("很多事")},
      {.id = "u2", .role = "user", .content = QStringLiteral("你 能 帮 我 做 什 么")},
      {.id = "a2", .role = "assistant", .content = QStringLiteral("见下")},
      {.id = "u3", .role = "user", .content = QStringLiteral("今天天气")},
      {.id = "a3", .role = "assistant", .content = QStringLiteral("晴")},
      {.id = "a4", .role = "assistant", .content = QStringLiteral("你能帮我做什么")},
      {.id = "u4", .role = "user", .content = QStringLiteral("好")},
  };
  // Never under the first message, nor under a reply that repeats the question.
  const std::vector<bool> expected{false, true, false, true, false, false, false, false};
  AiCapabilityQuestionMemo memo;
  EXPECT_EQ(capabilityActions(stateWith(messages), nullptr), expected);
  EXPECT_EQ(capabilityActions(stateWith(messages), &memo), expected);
  EXPECT_EQ(capabilityActions(stateWith(messages), &memo), expected) << "the remembered answers";
  // A message whose text changed under the same id is asked again.
  messages[4].content = QStringLiteral("你能帮我做什么");
  messages[0].content = QStringLiteral("你好");
  EXPECT_EQ(capabilityActions(stateWith(messages), &memo),
            (std::vector<bool>{false, false, false, true, false, true, false, false}));
}

}  // namespace
}  // namespace app
