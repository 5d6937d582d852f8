#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/core/chat/store/ai_chat_draft_recognizer.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

// Replies per image path, each released when the test sets its gate.
struct ScriptedOcr {
  std::map<QString, Json> replies;
  std::map<QString, common::AsyncEvent> gates;
  std::vector<std::pair<QString, QString>> calls;  // pipeline and request id

  QCoro::Task<AiDraftRecognition> recognize(QString path, std::optional<QString> pipeline, QString requestId) {
    calls.emplace_back(pipeline.value_or(QString()), requestId);
    if (gates.count(path)) co_await gates[path].wait();
    const Json reply = replies.at(path);
    if (reply.is_null()) throw std::runtime_error("main window gone");
    co_return draftRecognitionFromReply(reply);
  }
};

class RecognizerFixture : public ::testing::Test {
 protected:
  AiChatDraftRecognizer make(bool withGateway = true) {
    AiChatDraftRecognizer::Recognize recognize;
    if (withGateway) {
      recognize = [this](QString path, std::optional<QString> pipeline, QString id) { return ocr.recognize(path, pipeline, id); };
    }
    return AiChatDraftRecognizer(recognize,
                                 {.state = [this]() -> const AiChatState& { return state; },
                                  .setState = [this](AiChatState next) { state = std::move(next); }},
                                 clock);
  }

  common::ManualClock clock{1'000'000};
  AiChatState state = AiChatState::initial().copyWith({.draft = QStringLiteral("问题")});
  ScriptedOcr ocr;
};

TEST_F(RecognizerFixture, OnlyTheNewestRecognitionReachesTheDraft) {
  auto recognizer = make();
  ocr.replies = {{"first.png", Json{{"ok", true}, {"text", "first"}}}, {"second.png", Json{{"ok", true}, {"text", " second "}}}};
  ocr.gates["first.png"];
  QCoro::Task<void> first = recognizer.recognizeImageToDraft("first.png");
  common::waitForTask(recognizer.recognizeImageToDraft("second.png"));
  ocr.gates["first.png"].set();
  common::waitForTask(std::move(first));
  EXPECT_EQ(state.draft, "问题\n\nsecond");
  ASSERT_EQ(ocr.calls.size(), 2u);
  EXPECT_EQ(ocr.calls[0].first, "ocr/ppocrv6-small");
  EXPECT_EQ(ocr.calls[0].second, "ai-ocr-1000000");
}

TEST_F(RecognizerFixture, ProblemsBecomeComposerMessages) {
  struct Case {
    Json reply;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"ok", true}, {"text", "   "}}, "未识别到文字，请更换图片或截图"},
      {Json{{"ok", false}, {"code", "ocrTimedOut"}}, "当前选区识别超时，请重试。"},
      {Json{{"ok", false}, {"code", 5}}, "OCR 识别失败，请重试。"},
      {Json(), "OCR 识别失败，请重试"},
  };
  auto recognizer = make();
  for (const Case& c : cases) {
    ocr.replies["x.png"] = c.reply;
    common::waitForTask(recognizer.recognizeImageToDraft("x.png"));
    EXPECT_EQ(state.composerError, QString::fromUtf8(c.message)) << c.reply.dump();
    EXPECT_EQ(state.draft, "问题");
  }
  auto without = make(false);
  common::waitForTask(without.recognizeImageToDraft("x.png"));
  EXPECT_EQ(state.composerError, "OCR 服务不可用，请重试");
  state = state.copyWith({.clearComposerError = true});
  common::waitForTask(without.recognizeImageToDraft(""));
  EXPECT_FALSE(state.composerError);
}

}  // namespace
}  // namespace app
