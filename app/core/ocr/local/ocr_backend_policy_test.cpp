#include "app/core/ocr/local/ocr_backend_policy.h"

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_diagnostic_messages.h"
#include "app/core/ocr/local/ocr_model_contract.h"
#include "common/crypto.h"

namespace app {
namespace {

TEST(OcrBackendPolicy, RequestedBackendFromTheRequestOrTheEnvironment) {
  qputenv("QUORVEL_OCR_BACKEND", "  DirectML ");
  EXPECT_EQ(OcrBackendPolicy::requestedBackend(std::nullopt), InferencePlanBackend::directml);
  EXPECT_EQ(OcrBackendPolicy::requestedBackend(QString("gpu")), InferencePlanBackend::autoSelect);
  EXPECT_EQ(OcrBackendPolicy::requestedBackend(QString(" cpu")), InferencePlanBackend::cpu);
  EXPECT_EQ(OcrBackendPolicy::requestedBackend(std::nullopt), InferencePlanBackend::directml);
  qunsetenv("QUORVEL_OCR_BACKEND");
  EXPECT_EQ(OcrBackendPolicy::requestedBackend(std::nullopt), InferencePlanBackend::autoSelect);
}

TEST(OcrBackendPolicy, DecisionTable) {
  struct Case {
    InferencePlanBackend requested;
    const char* pipeline;
    const char* type;
    InferencePlanBackend selected;
    const char* reason;
  };
  const Case cases[] = {
      {InferencePlanBackend::cpu, "ocr/ppocrv5-server", "", InferencePlanBackend::cpu, "explicit_cpu_request"},
      {InferencePlanBackend::directml, "ocr/ppocrv6-small", "", InferencePlanBackend::directml,
       "explicit_directml_request"},
      {InferencePlanBackend::autoSelect, "ocr/ppocrv6-small", "benchmark", InferencePlanBackend::cpu,
       "auto_cpu_small_model_policy"},
      {InferencePlanBackend::autoSelect, "ocr/ppocrv5-server", " benchmark ", InferencePlanBackend::directml,
       "auto_directml_model_policy_benchmark"},
      {InferencePlanBackend::autoSelect, "ocr/ppocrv6-medium", "  ", InferencePlanBackend::directml,
       "auto_directml_model_policy_ordinary"},
      {InferencePlanBackend::vulkan, "ocr/ppocrv6-small", "", InferencePlanBackend::cpu,
       "unsupported_backend_cpu_fallback"},
  };
  for (const auto& c : cases) {
    const auto d = OcrBackendPolicy::decide(100, 50, "v1", c.pipeline, c.type, c.requested);
    EXPECT_EQ(d.selectedBackend, c.selected) << c.reason;
    EXPECT_EQ(d.reason.toStdString(), c.reason);
    EXPECT_EQ(d.imagePixels, 5000);
    EXPECT_TRUE(d.cacheKey().endsWith("|" + wireName(c.selected)));
  }
  const auto d = OcrBackendPolicy::decide(0, 50, "ppocrv6-small-v3.9.2", "ocr/ppocrv6-small", "",
                                          InferencePlanBackend::autoSelect);
  EXPECT_EQ(d.imagePixels, 0);
  EXPECT_EQ(d.cacheKey().toStdString(), "s2-d2b1.v1|ocr/ppocrv6-small|ppocrv6-small-v3.9.2|cpu");
  EXPECT_EQ(ocrPolicyReportFields(d).begin().key(), "policy_requested_backend");
}

TEST(OcrModelContract, OutputNamesOfTheClassifier) {
  const auto& cls = OcrModelContract::classifier();
  EXPECT_EQ(cls.resolveOutputName({"fetch_name_0"}), QStringList{"fetch_name_0"});
  EXPECT_EQ(cls.resolveOutputName({"save_infer_model/scale_0.tmp_1", "other", "fetch_name_0"}).size(), 2);
  EXPECT_TRUE(OcrModelContract::detector().resolveOutputName({"sigmoid_0.tmp_0"}).isEmpty());
}

TEST(OcrDiagnosticReply, FallbackReasonSumsAndEmptyDigests) {
  OcrDiagnosticMeasurements m;
  m.decision = OcrBackendPolicy::decide(1, 1, "v", "ocr/ppocrv5-server", "", InferencePlanBackend::autoSelect);
  m.reports = {
      {{"actual_backend", "cpu"}, {"model_file", "det.onnx"}, {"base64_decode_ms", 1.5}, {"output_readback_ms", "x"}},
      {{"model_file", "rec.onnx"}, {"compact_used", true}, {"compact_output_bytes", 120},
       {"legacy_equivalent_output_bytes", 1200}, {"compact_encode_ms", 0.5}},
      {{"model_id", "REC.onnx"}, {"tensor_output_bytes", 800}},
  };
  const auto block = buildOcrUiDiagnostic(m, "", common::Json::array());
  EXPECT_EQ(block["fallbackReason"], "directml_to_cpu");
  EXPECT_EQ(block["actualBackend"], "cpu");
  EXPECT_EQ(block["legacyEquivalentOutputBytes"], 2000);
  EXPECT_EQ(block["compactOutputBytes"], 120);
  EXPECT_DOUBLE_EQ(block["workerTransportSerializationMs"].get<double>(), 2.0);
  EXPECT_DOUBLE_EQ(block["compactReductionRatio"].get<double>(), 0.06);
  EXPECT_TRUE(block["workerGeneration"].is_null());
  EXPECT_TRUE(block["recBatchCount"].is_null());
  EXPECT_EQ(block["workerCallCount"], 3);
  const std::string emptyList = common::sha256Hex(QByteArray("[]")).toStdString();
  EXPECT_EQ(block["quality"]["polygonSha256"], emptyList);
  EXPECT_EQ(block["quality"]["rotationSha256"], emptyList);
  EXPECT_EQ(block["quality"]["lineCount"], 0);

  m.reports = {{{"actual_backend", "directml"}}};
  EXPECT_TRUE(buildOcrUiDiagnostic(m, "", common::Json::array())["fallbackReason"].is_null());
}

}  // namespace
}  // namespace app
