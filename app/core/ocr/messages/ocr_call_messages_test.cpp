// The OCR messages against today's wire, byte for byte: what the OCR window's and the translation
// window's gateways send, what the main window answers and broadcasts; and what the codecs refuse.
#include "app/core/ocr/ocr_messages.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"

namespace app {
namespace {

using common::Json;

TEST(OcrMessagesTest, RecognizeRoundTrips) {
  // The OCR window: path, pipeline (null for the chosen one) and id.
  expectGoldenRoundTrip(
      kOcrRecognize, R"({"imagePath":"/tmp/a.png","pipelineId":null,"requestId":"req-1"})",
      R"({"ok":true,"requestId":"req-1","pipelineId":"ocr/ppocrv6-small","modelVersion":"6.0.0","elapsedMs":41.5,"text":"你好 OCR","detectedLanguage":"zh","languageConfidence":0.75,"languageDetectionMethod":"unicodeScript","languageReliable":true,"languageBreakdown":[{"code":"zh","label":"中文","count":2},{"code":"en","label":"英文","count":3}],"lines":[{"text":"你好 OCR","confidence":0.875,"rotationDegrees":90,"box":{"left":1.5,"top":2.0,"right":30.25,"bottom":12.0},"polygon":[[1.5,2.0],[30.25,2.0],[30.25,12.0],[1.5,12.0]]}]})");
  expectGoldenRoundTrip(kOcrRecognize,
                        R"({"imagePath":"/tmp/b.png","pipelineId":"ocr/ppocrv5-server","requestId":"1766181000000000"})",
                        R"({"ok":false,"code":"modelContractMismatch","error":"contract text","requestId":"r","pipelineId":"p"})");
  // The translation window's recognition inside a dock request, and on its own.
  expectGoldenRoundTrip(kOcrRecognize,
                        R"({"requestId":"w","attemptId":"w:ocr-1","parentRequestId":"dock-1","imagePath":"/tmp/a.png"})",
                        R"({"ok":false,"code":"inputRefused","requestId":"r"})");
  expectGoldenRoundTrip(kOcrRecognize, R"({"requestId":"r","attemptId":"a","imagePath":"/tmp/x.png"})",
                        R"({"ok":false,"code":"cancelled","requestId":"r","pipelineId":"ocr/ppocrv6-small"})");
  // What the diagnostic runs add.
  expectGoldenRoundTrip(
      kOcrRecognize,
      R"({"imagePath":"/a.png","pipelineId":null,"requestId":"diag-1","benchmark":true,"diagnostic":true,"backend":"cpu","requestType":"coldStart"})",
      R"({"ok":true,"requestId":"diag-1","pipelineId":"ocr/ppocrv6-small","modelVersion":"6.0.0","elapsedMs":3,"text":"","detectedLanguage":null,"languageConfidence":0.0,"languageDetectionMethod":"unicodeScript","languageReliable":false,"languageBreakdown":[],"lines":[],"uiDiagnostic":{"stages":[]}})");
}

TEST(OcrMessagesTest, OtherRoundTrips) {
  expectGoldenRoundTrip(kOcrCancel, R"({"requestId":"w"})", R"({"cancelled":true})");
  expectGoldenRoundTrip(
      kOcrPipelines, "{}",
      R"({"pipelines":[{"id":"ocr/ppocrv6-small","installed":true,"version":"6.0.0","error":null},{"id":"ocr/ppocrv5-server","installed":false,"version":null,"error":"modelMissing"}]})");
  expectGoldenRoundTrip(kOcrPipelines, "{}", R"({"pipelines":[]})");
  expectGoldenRoundTrip(
      kOcrModels, "{}",
      R"({"models":[{"id":"ocr/ppocrv6-small","modelId":"ocr/ppocrv6-small","pipelineId":"ocr/ppocrv6-small","status":"downloading","installed":false,"downloadState":"downloading","progress":0.5,"remainingSeconds":12,"errorCode":null,"errorMessage":null,"selectionId":"standard","displayName":"标准识别","selected":true,"metadata":"本地模型 · 速度优先"},{"selectionId":"high-accuracy","pipelineId":"ocr/ppocrv6-medium","id":"ocr/ppocrv6-medium","displayName":"高精识别","selected":false,"metadata":"本地模型 · 精度与速度平衡"}]})");
  const char* const model = R"({"pipelineId":"ocr/ppocrv5-server"})";
  const char* const accepted = R"({"accepted":true})";
  expectGoldenRoundTrip(kOcrModelDownload, model, accepted);
  expectGoldenRoundTrip(kOcrModelRetry, model, accepted);
  expectGoldenRoundTrip(kOcrModelCancel, model, accepted);
  expectGoldenRoundTrip(kOcrModelUninstall, model, accepted);
  expectGoldenRoundTrip(kOcrModelSelect, R"({"selectionId":"high-accuracy"})", R"({"ok":true})");
  // A model's progress, and a new choice (only its ids set).
  expectGoldenRoundTrip(
      kOcrStatus,
      R"({"selectionId":"chinese-enhanced","pipelineId":"ocr/ppocrv5-server","status":"downloading","downloadState":"downloading","installed":false,"progress":0.25,"remainingSeconds":30,"errorCode":null,"errorMessage":null,"models":null})",
      "null");
  expectGoldenRoundTrip(
      kOcrStatus,
      R"({"selectionId":"high-accuracy","pipelineId":"ocr/ppocrv6-medium","status":null,"downloadState":null,"installed":null,"progress":null,"remainingSeconds":null,"errorCode":null,"errorMessage":null,"models":null})",
      "null");
}

// What the window reads of answers that are not as the main window writes them.
TEST(OcrMessagesTest, MalformedAnswersReadSafely) {
  for (const Json& odd : {Json::array(), Json(), Json("text")}) {
    const OcrRecognizeAnswer answer = kOcrRecognize.reply.decode(odd);
    EXPECT_FALSE(answer.answeredMap) << odd.dump();
    EXPECT_EQ(answer.wireMap, (Json{{"ok", false}, {"code", "badResponse"}})) << odd.dump();
  }
  const OcrModelStatusList models = kOcrModels.reply.decode(
      Json{{"models", Json::array({Json{{"id", "ocr/ppocrv6-small"}, {"installed", true}}, 3, "x"})}});
  ASSERT_EQ(models.entries.size(), 1u) << "only map items count";
  EXPECT_EQ(models.entries[0].pipeline(), "ocr/ppocrv6-small");
  EXPECT_EQ(models.entries[0].installed, true);
  EXPECT_TRUE(kOcrPipelines.reply.decode(Json{{"pipelines", "not a list"}}).entries.empty());
  EXPECT_TRUE(kOcrPipelines.reply.decode(Json{{"models", Json::array({Json::object()})}}).entries.empty())
      << "each reply reads its own list";
}

TEST(OcrMessagesTest, RequestsTheCodecsRefuse) {
  expectRefusals(kOcrCancel, {{R"({})", "OCR_BAD_REQUEST_ID"},
                              {R"({"requestId":""})", "OCR_BAD_REQUEST_ID"},
                              {R"({"requestId":7})", "OCR_BAD_REQUEST_ID"},
                              {R"([])", "OCR_BAD_REQUEST_ID"}});
  expectRefusals(kOcrModelDownload, {{R"({})", "OCR_BAD_MODEL_ID"},
                                     {R"({"pipelineId":"  "})", "OCR_BAD_MODEL_ID"},
                                     {R"({"modelId":"ocr/ppocrv6-small"})", "OCR_BAD_MODEL_ID"},
                                     {R"({"pipelineId":null})", "OCR_BAD_MODEL_ID"}});
  expectRefusals(kOcrModelSelect, {{R"({})", "OCR_BAD_MODEL_ID"},
                                   {R"({"selectionId":" "})", "OCR_BAD_MODEL_ID"},
                                   {R"({"pipelineId":"ocr/ppocrv6-small"})", "OCR_BAD_MODEL_ID"}});
  // A blank id is still an id to cancel; the service finds nothing under it.
  EXPECT_EQ(kOcrCancel.request.decode(Json{{"requestId", " "}}).requestId, " ");
  for (const char* key : {"imagePath", "pipelineId", "requestId"})
    EXPECT_THROW(kOcrRecognize.request.decode(Json{{key, 3}}), std::invalid_argument) << key;
}

// The recognition's fields as the service reads them.
TEST(OcrMessagesTest, RecognizeRequestReadsLeniently) {
  const OcrRecognizeRequest asked = kOcrRecognize.request.decode(
      Json{{"imagePath", "/a.png"}, {"benchmark", true}, {"backend", nullptr}, {"requestedBackend", 7}, {"requestType", 3}});
  EXPECT_EQ(asked.imagePath, QStringLiteral("/a.png"));
  EXPECT_FALSE(asked.pipelineId);
  EXPECT_TRUE(asked.benchmark);
  EXPECT_FALSE(asked.diagnostic);
  EXPECT_EQ(asked.backend, InferencePlanBackend::autoSelect) << "named but not text: auto, whatever the environment";
  EXPECT_FALSE(asked.requestType);
  EXPECT_EQ(kOcrRecognize.request.decode(Json{{"backend", "gpu"}, {"requestedBackend", "cpu"}}).backend,
            InferencePlanBackend::autoSelect)
      << "backend before requestedBackend; an unknown one is auto";
  EXPECT_EQ(kOcrRecognize.request.decode(Json{{"requestedBackend", " CPU"}}).backend, InferencePlanBackend::cpu);
  EXPECT_EQ(kOcrRecognize.request.decode(Json{{"backend", "DirectML"}}).backend, InferencePlanBackend::directml);
  EXPECT_FALSE(kOcrRecognize.request.decode(Json{{"backend", nullptr}}).backend) << "null leaves it to the environment";
}

}  // namespace
}  // namespace app
