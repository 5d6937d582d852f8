#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"

// The draft, captures handed to the chat, OCR into the draft and the context estimate, through a
// real controller (real gateway, registry and preference file; the OCR service is the test's).
namespace app {
namespace {

using common::Json;
using testing::chatModel;
using testing::chatProvider;

class AiChatDraftTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  AiChatDraftTest() {
    catalog.catalog.providers = {chatProvider("local", "http://127.0.0.1:9", {chatModel("tiny", 32000)})};
    catalog.catalog.activeProviderId = "local";
  }
  // A controller whose OCR answers each path once its gate opens.
  AiChatController& startWithOcr() {
    AiChatControllerServices s = services();
    s.recognizeImage = [this](QString path, QString pipeline, QString) -> QCoro::Task<AiDraftRecognition> {
      pipelines.push_back(pipeline);
      common::AsyncEvent gate = gates[path];
      co_await gate.wait();
      if (unreachable.count(path)) throw std::runtime_error("the main window is gone");
      Json reply = replies[path];
      co_return draftRecognitionFromReply(reply);
    };
    controller = std::make_unique<AiChatController>(std::move(s));
    controller->build();
    common::waitForTask(controller->initialization());
    return *controller;
  }
  static ToolTransfer shot(const QString& path, std::optional<QString> text = std::nullopt) {
    ToolTransfer transfer;
    transfer.transferId = "t1";
    transfer.target = DesktopWindowKind::aiChat;
    if (!path.isEmpty()) transfer.input = ToolInput{.assetId = "shot-1", .path = path};
    transfer.text = std::move(text);
    return transfer;
  }

  std::map<QString, common::AsyncEvent> gates;
  std::map<QString, Json> replies;
  std::set<QString> unreachable;  // paths whose recognition fails on the way
  std::vector<QString> pipelines;
};

TEST_F(AiChatDraftTest, ATransferFollowsThePreparedIntent) {
  startWithOcr();
  replies["/tmp/a.png"] = Json{{"ok", true}, {"text", "  识别文字 "}};
  gates["/tmp/a.png"].set();
  controller->editDraft("abc \n");

  // Without a prepared intent a transfer is an attachment with its text appended.
  controller->acceptTransfer(shot("/tmp/a.png", QStringLiteral(" 说明 ")));
  EXPECT_EQ(controller->state().draft, "abc\n\n说明");
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);

  EXPECT_EQ(controller->prepareOcrCapture(), AiCaptureIntent::ocr);
  controller->acceptTransfer(shot("/tmp/a.png"));
  EXPECT_FALSE(controller->captureIntent());  // taken by the transfer
  EXPECT_EQ(controller->state().draft, "abc\n\n说明\n\n识别文字");
  EXPECT_EQ(controller->state().draftAttachments.size(), 1u);
  EXPECT_EQ(pipelines, std::vector<QString>{"ocr/ppocrv6-small"});

  controller->prepareOcrCapture();
  controller->acceptTransfer(shot(""));
  EXPECT_EQ(controller->state().composerError, "截图识别失败，请重试");

  controller->prepareAttachmentCapture();
  controller->clearCaptureIntent();
  EXPECT_FALSE(controller->captureIntent());
}

TEST_F(AiChatDraftTest, OnlyTheNewestRecognitionReachesTheDraft) {
  startWithOcr();
  replies["/tmp/first.png"] = Json{{"ok", true}, {"text", "第一张"}};
  replies["/tmp/second.png"] = Json{{"ok", true}, {"text", "第二张"}};
  auto first = controller->recognizeImageToDraft("/tmp/first.png");
  auto second = controller->recognizeImageToDraft("/tmp/second.png");
  gates["/tmp/second.png"].set();
  common::waitForTask(std::move(second));
  gates["/tmp/first.png"].set();
  common::waitForTask(std::move(first));
  EXPECT_EQ(controller->state().draft, "第二张");
}

TEST_F(AiChatDraftTest, RecognitionFailuresBecomeComposerErrors) {
  const std::vector<std::pair<Json, QString>> cases = {
      {Json{{"ok", true}, {"text", "   "}}, "未识别到文字，请更换图片或截图"},
      {Json{{"ok", false}, {"code", "no-such-code"}}, "OCR 识别失败，请重试。"},
      {Json("not a map"), "OCR 识别失败，请重试。"},
      {Json{{"ok", false}, {"code", "ocrTimedOut"}}, "当前选区识别超时，请重试。"},
  };
  startWithOcr();
  for (const auto& [reply, message] : cases) {
    replies["/tmp/x.png"] = reply;
    gates["/tmp/x.png"].set();
    common::waitForTask(controller->recognizeImageToDraft("/tmp/x.png"));
    EXPECT_EQ(controller->state().composerError, message) << reply.dump();
    EXPECT_EQ(controller->state().draft, "");
  }
  unreachable.insert("/tmp/gone.png");
  gates["/tmp/gone.png"].set();
  common::waitForTask(controller->recognizeImageToDraft("/tmp/gone.png"));
  EXPECT_EQ(controller->state().composerError, "OCR 识别失败，请重试");
  start();  // a window without an OCR service
  common::waitForTask(controller->recognizeImageToDraft("/tmp/x.png"));
  EXPECT_EQ(controller->state().composerError, "OCR 服务不可用，请重试");
}

TEST_F(AiChatDraftTest, ContextUsageIsEmptyUntilThereIsInputThenReportedOrEstimated) {
  start();
  AiContextUsage usage = controller->contextUsage();
  EXPECT_EQ(usage.usedTokens, 0);
  EXPECT_EQ(usage.contextWindow, 32000);

  type("hello world");
  usage = controller->contextUsage();
  EXPECT_FALSE(usage.reportedByProvider);
  EXPECT_GT(usage.systemPromptTokens, 0);
  EXPECT_EQ(usage.overheadTokens, 6);
  EXPECT_EQ(usage.usedTokens, usage.messageTokens + usage.systemPromptTokens + usage.attachmentTokens +
                                  usage.summaryTokens + usage.overheadTokens);

  // A reply that reported its prompt tokens for the context it was produced from, which is still
  // the start of the present one, gives that count plus the reply's own estimate (1 + 4); a draft
  // or a changed earlier message makes it an estimate again.
  ChatConversation conversation = active();
  conversation.messages = {ChatMessage{.id = "u1", .role = "user", .content = "hello world"}};
  controller->replaceConversation(conversation);
  type("");
  ChatMessage reply{.id = "a1", .role = "assistant", .content = "hi"};
  reply.promptTokens = 1234;
  reply.contextSignature = contextSignature(controller->state(), buildContextMessages(controller->state(), {.enforceBudget = false}));
  conversation.messages.push_back(reply);
  controller->replaceConversation(conversation);
  usage = controller->contextUsage();
  EXPECT_TRUE(usage.reportedByProvider);
  EXPECT_EQ(usage.usedTokens, 1239);
  type("more");
  EXPECT_FALSE(controller->contextUsage().reportedByProvider);
  type("");
  EXPECT_TRUE(controller->contextUsage().reportedByProvider);
  conversation.messages.front().content = "hello there";
  controller->replaceConversation(conversation);
  EXPECT_FALSE(controller->contextUsage().reportedByProvider);
}

}  // namespace
}  // namespace app
