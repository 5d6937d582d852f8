// The OCR gateway's envelopes and reply rules.
#include "app/features/ocr/ocr_gateway.h"

#include <gtest/gtest.h>

#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

struct Recorder {
  std::vector<ToolWindowMessage> sent;
  Json reply;
  OcrMessageCall call = [this](QString method, Json envelope) -> QCoro::Task<Json> {
    sent.push_back(ToolWindowMessageCodec::decode(method, envelope));
    co_return reply;
  };
  OcrGateway gateway{call};
};

TEST(OcrGatewayTest, RecognitionCarriesItsRequestIdAndMalformedRepliesReadSafely) {
  Recorder r;
  r.reply = Json::array();
  const Json reply = waitForTask(requestOcrRecognition(r.call, "/tmp/a.png", std::nullopt, "req-1"));
  EXPECT_EQ(reply, (Json{{"ok", false}, {"code", "badResponse"}}));
  ASSERT_EQ(r.sent.size(), 1u);
  EXPECT_EQ(r.sent[0].method, "ocr.recognizeRequested");
  EXPECT_EQ(r.sent[0].requestId, "req-1");
  EXPECT_EQ(r.sent[0].kind, DesktopWindowKind::ocr);
  EXPECT_EQ(r.sent[0].payload, (Json{{"imagePath", "/tmp/a.png"}, {"pipelineId", nullptr}, {"requestId", "req-1"}}));

  r.reply = Json{{"models", Json::array({Json{{"id", "ocr/ppocrv6-small"}}, 3, "x"})}};
  EXPECT_EQ(waitForTask(r.gateway.models()).size(), 1u) << "only map items count";
  r.reply = Json{{"pipelines", "not a list"}};
  EXPECT_TRUE(waitForTask(r.gateway.pipelines()).empty());
  waitForTask(r.gateway.selectModel("high-accuracy"));
  EXPECT_EQ(r.sent.back().method, "ocr.modelSelectRequested");
  EXPECT_EQ(r.sent.back().payload, (Json{{"selectionId", "high-accuracy"}}));
  EXPECT_FALSE(r.sent.back().requestId.isEmpty());
}

}  // namespace
}  // namespace app
