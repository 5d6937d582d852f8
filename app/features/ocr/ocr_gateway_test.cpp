// The OCR gateway's envelopes and reply rules.
#include "app/features/ocr/ocr_gateway.h"

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/ocr/ocr_messages.h"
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

TEST(OcrGatewayMessagesTest, RecognisedLinesReachTheAgentAsTheMainWindowSentThem) {
  OcrLine line;
  line.text = "你好 OCR";
  line.confidence = 0.875;
  line.rotationDegrees = 90;
  line.box = {1.5, 2.0, 30.25, 12.0};
  line.polygon = {OcrPoint{1.5, 2.0}, OcrPoint{30.25, 2.0}, OcrPoint{30.25, 12.0}, OcrPoint{1.5, 12.0}};
  const Json sent = encodeOcrLine(line);
  const OcrRecognizeReply reply =
      decodeOcrRecognizeReply(Json{{"ok", true}, {"text", "你好 OCR"}, {"lines", Json::array({sent, "not a line"})}});
  ASSERT_EQ(reply.lines.size(), 1u) << "only map lines count";
  EXPECT_EQ(encodeOcrLine(reply.lines[0]), sent);
  EXPECT_EQ(decodeOcrRecognizeReply(Json()).code, "badResponse");

  EXPECT_FALSE(decodeOcrStatusChanged(Json()).has_value());
  const std::optional<OcrModelStatusUpdate> list =
      decodeOcrStatusChanged(Json{{"models", Json::array({Json{{"id", "ocr/ppocrv6-small"}, {"installed", true}}, 7})}});
  ASSERT_TRUE(list && list->models);
  ASSERT_EQ(list->models->size(), 1u);
  EXPECT_EQ((*list->models)[0].pipeline(), "ocr/ppocrv6-small");
  EXPECT_EQ((*list->models)[0].installed, true);
}

void expectSameEntry(const OcrModelStatusEntry& typed, const OcrModelStatusEntry& read, const std::string& payload) {
  EXPECT_EQ(typed.pipelineId, read.pipelineId) << payload;
  EXPECT_EQ(typed.id, read.id) << payload;
  EXPECT_EQ(typed.selectionId, read.selectionId) << payload;
  EXPECT_EQ(typed.installed, read.installed) << payload;
  EXPECT_EQ(typed.selected, read.selected) << payload;
  EXPECT_EQ(typed.downloadState, read.downloadState) << payload;
  EXPECT_EQ(typed.progress, read.progress) << payload;
  EXPECT_EQ(typed.remainingSeconds, read.remainingSeconds) << payload;
  EXPECT_EQ(typed.errorMessage, read.errorMessage) << payload;
}

// The tab reads a status change that arrives typed as it read the payload itself: what the main
// window sends, and partial payloads whose missing fields stay missing.
TEST(OcrGatewayMessagesTest, TypedStatusChangesReadAsTheirPayloads) {
  for (const char* payload :
       {R"({"selectionId":"chinese-enhanced","pipelineId":"ocr/ppocrv5-server","status":"downloading","downloadState":"downloading","installed":false,"progress":0.25,"remainingSeconds":30,"errorCode":null,"errorMessage":null,"models":null})",
        R"({"selectionId":"high-accuracy","pipelineId":"ocr/ppocrv6-medium","status":null,"downloadState":null,"installed":null,"progress":null,"remainingSeconds":null,"errorCode":null,"errorMessage":null,"models":null})",
        R"({"selectionId":null,"pipelineId":"ocr/ppocrv6-small","status":"failed","downloadState":"failed","installed":"yes","progress":"half","remainingSeconds":-3,"errorCode":"disk","errorMessage":"磁盘已满","models":null})",
        R"({"pipelineId":"ocr/ppocrv5-server","progress":1.7})",
        R"({"pipelineId":"pp-ocr","models":[{"id":"ocr/ppocrv6-small","installed":true,"selected":true},7,{"pipelineId":"ocr/ppocrv5-server","progress":0.5}]})"}) {
    const Json map = Json::parse(payload);
    const std::optional<OcrModelStatusUpdate> read = decodeOcrStatusChanged(map);
    ASSERT_TRUE(read) << payload;
    const OcrModelStatusUpdate typed = ocrStatusUpdateOf(kOcrStatus.request.decode(map));
    ASSERT_EQ(typed.models.has_value(), read->models.has_value()) << payload;
    if (read->models) {
      ASSERT_EQ(typed.models->size(), read->models->size()) << payload;
      for (std::size_t i = 0; i < read->models->size(); ++i) expectSameEntry((*typed.models)[i], (*read->models)[i], payload);
    } else {
      expectSameEntry(typed.change, read->change, payload);
    }
  }
}

}  // namespace
}  // namespace app
