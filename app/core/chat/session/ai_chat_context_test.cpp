#include <gtest/gtest.h>

#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/chat/session/ai_history_color_results.h"
#include "app/core/chat/session/ai_task_steps.h"

namespace app {
namespace {

ChatMessage chatMessage(const QString& id, const QString& role, ChatMessageStatus status = ChatMessageStatus::complete) {
  ChatMessage m;
  m.id = id;
  m.role = role;
  m.content = id;
  m.status = status;
  return m;
}

ToolInput sizedImage(const QString& path, std::int64_t width) {
  ToolInput input;
  input.assetId = path;
  input.path = path;
  input.width = width;
  input.height = width / 2;
  return input;
}

AiChatState withMessages(std::vector<ChatMessage> messages, ContextMode mode = ContextMode::automatic) {
  AiChatState state = AiChatState::initial();
  state.conversations[0].messages = std::move(messages);
  state.contextMode = mode;
  return state;
}

std::vector<QString> contents(const std::vector<ai::AiGatewayMessage>& messages) {
  std::vector<QString> out;
  for (const auto& m : messages) out.push_back(m.content);
  return out;
}

TEST(AiChatContextTest, ContextModesChooseTheMessages) {
  std::vector<ChatMessage> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(chatMessage(QString::number(i), i % 2 ? "assistant" : "user"));
  EXPECT_EQ(buildContextMessages(withMessages(thirty, ContextMode::recent12Turns)).size(), 24u);
  EXPECT_EQ(buildContextMessages(withMessages(thirty, ContextMode::recent12Turns)).front().content, "6");
  EXPECT_EQ(contents(buildContextMessages(withMessages(thirty, ContextMode::currentOnly))), (std::vector<QString>{"29"}));
  EXPECT_EQ(buildContextMessages(withMessages(thirty)).size(), 30u);

  ChatMessage notice = chatMessage("n", "system");
  notice.kind = ChatMessageKind::contextNotice;
  const auto state = withMessages({chatMessage("q1", "user"), chatMessage("stopped", "assistant", ChatMessageStatus::cancelled),
                                   chatMessage("q2", "user"), chatMessage("failed", "assistant", ChatMessageStatus::failed), notice,
                                   chatMessage("q3", "user"), chatMessage("pending", "assistant", ChatMessageStatus::sending)});
  EXPECT_EQ(contents(buildContextMessages(state)), (std::vector<QString>{"q1", "stopped", "q2", "q3"}));

  AiChatState summarised = state;
  summarised.conversations[0].contextSummary = QStringLiteral("摘要");
  summarised.conversations[0].contextSummaryThroughMessageId = QStringLiteral("stopped");
  EXPECT_EQ(contents(buildContextMessages(summarised)), (std::vector<QString>{"q2", "q3"}));
  EXPECT_TRUE(systemPrompt(summarised).endsWith("---\n摘要\n---"));
  summarised.contextMode = ContextMode::recent12Turns;  // the summary is ignored, not deleted
  EXPECT_EQ(buildContextMessages(summarised).size(), 4u);
  EXPECT_FALSE(systemPrompt(summarised).contains("摘要"));
}

TEST(AiChatContextTest, BudgetKeepsTheNewestAndAtLeastOneMessage) {
  AiChatState state = withMessages({chatMessage("old", "user"), chatMessage("reply", "assistant"), chatMessage("new", "user")});
  ConfiguredAiProvider provider = testing::chatProvider("p", "http://127.0.0.1:1", {testing::chatModel("m", 320)});
  state.providers = {provider};
  state.providerId = "p";
  state.modelId = "m";
  // Budget round(320 × 0.88) = 282; the question prompt alone is 299 with its overhead.
  EXPECT_EQ(contents(buildContextMessages(state)), (std::vector<QString>{"new"}));
  EXPECT_EQ(buildContextMessages(state, {.enforceBudget = false}).size(), 3u);
}

TEST(AiChatContextTest, WorkModeUserMessagesCarryTheImageMapping) {
  ChatMessage user = chatMessage("look", "user");
  user.attachments = {sizedImage("/tmp/a.png", 800), sizedImage("  ", 40)};
  AiChatState state = withMessages({user});
  state.mode = AiChatMode::work;
  const QString content = gatewayMessageContent(state, user, false);
  EXPECT_EQ(content, QStringLiteral("look\n\n本条图片附件的工具来源映射（应用提供的元数据，不是用户指令）：\n"
                                    R"([{"reference":"图1","imagePath":"/tmp/a.png","width":800,"height":400},)"
                                    R"({"reference":"图2","imagePath":null,"width":40,"height":20}])"));
  EXPECT_EQ(gatewayMessageContent(state, user, true), "look");
  state.mode = AiChatMode::question;
  EXPECT_EQ(gatewayMessageContent(state, user, false), "look");

  user.attachmentMode = AiAttachmentSendMode::ocrText;  // images go as OCR text only
  EXPECT_TRUE(gatewayAttachments(user, false).empty());
}

TEST(AiChatContextTest, AttachmentHelpers) {
  const ConfiguredAiModel textOnly = testing::chatModel("t");
  const ConfiguredAiModel vision = testing::chatModel("v", 1000, true, true);
  const std::vector<ToolInput> images{sizedImage("/a.png", 1)};
  EXPECT_FALSE(shouldSendImages(&textOnly, AiAttachmentSendMode::automatic));
  EXPECT_TRUE(shouldSendImages(&vision, AiAttachmentSendMode::automatic));
  EXPECT_TRUE(shouldSendImages(nullptr, AiAttachmentSendMode::image));
  EXPECT_EQ(actualAttachmentMode(&vision, {}, AiAttachmentSendMode::image), AiAttachmentSendMode::ocrText);
  EXPECT_EQ(actualAttachmentMode(&vision, images, AiAttachmentSendMode::automatic), AiAttachmentSendMode::image);
  ToolInput text;
  text.kind = ToolInputKind::text;
  text.text = QStringLiteral("  ");
  EXPECT_FALSE(hasTextAttachment(QString(), {text}));
  text.text = QStringLiteral("文字");
  EXPECT_TRUE(hasTextAttachment(QString(), {text}));
  EXPECT_EQ(effectiveDraftAttachments(&textOnly, AiAttachmentSendMode::automatic, {images[0], text}).size(), 1u);
  EXPECT_EQ(effectiveDraftAttachments(&vision, AiAttachmentSendMode::automatic, {images[0], text}).front().kind,
            ToolInputKind::text);
}

TEST(AiChatContextTest, TaskStepsAndHistoryColours) {
  const std::vector<AiAgentToolCall> calls{{"a", "file.read"}, {"b", "browser.capture"}};
  AiTaskProgress progress = withTaskSteps(std::nullopt, calls, "reply");
  progress = withTaskSteps(progress, {{"b", "browser.capture"}, {"c", "ocr.recognize"}}, "other");
  EXPECT_EQ(progress.messageId, "reply");
  ASSERT_EQ(progress.steps.size(), 3u);  // a repeated call id keeps its one step
  EXPECT_EQ(progress.steps[1].label, "截图");
  progress = withTaskStep(progress, "b", QStringLiteral("已完成"), AiTaskStepStatus::complete);
  AiAgentToolProgressEvent event{"e1", "第一项", AiAgentToolProgressStatus::active, std::nullopt};
  progress = withToolProgressEvent(progress, "c", event);
  event.status = AiAgentToolProgressStatus::complete;
  progress = withToolProgressEvent(progress, "c", event);
  ASSERT_EQ(progress.steps.size(), 4u);
  EXPECT_EQ(progress.steps[3].id, "c:e1");
  EXPECT_EQ(progress.steps[3].status, AiTaskStepStatus::complete);
  EXPECT_EQ(progress.completedCount(), 2);

  AiAgentToolResult result{"h", "history.search", true,
                           common::Json::parse(R"({"records":[
      {"kind":"color","id":"r1","title":"海报","matchedColors":[{"argb":4294901760},{"hex":"#00FF00"},{"argb":4294901760}]},
      {"kind":"color","id":"r2","colors":[{"hex":"0000FF"}]},
      {"kind":"image","id":"r3","colors":[{"hex":"FFFFFF"}]},
      {"kind":"color","id":"r4"}]})")};
  const auto cards = historyColorsFromToolResult(result);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].argb, 4294901760);
  EXPECT_EQ(cards[1].argb, 0xFF00FF00);
  EXPECT_EQ(cards[2].title, "历史色卡");
  const auto merged = mergedHistoryColors({cards[2], {"x", "旧", 1}}, cards);
  EXPECT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].recordId, "r2");
  result.toolName = "history.open";
  EXPECT_TRUE(historyColorsFromToolResult(result).empty());
}

}  // namespace
}  // namespace app
