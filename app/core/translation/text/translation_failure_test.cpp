// The failure family, its coercion from any error and the failure reply map.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/text/translation_reply_messages.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/text/translation_trigger.h"

namespace app {
namespace {

using common::Json;
using Kind = TranslationFailureKind;

template <typename E>
TranslationFailure coerce(const E& error) {
  return coerceTranslationFailure(std::make_exception_ptr(error));
}

TEST(TranslationFailureTest, FromCodeKeepsTheFamilyOrderAndFallsBackToUnavailable) {
  const TranslationFailure mismatch = TranslationFailure::fromCode(QString("modelContractMismatch"));
  EXPECT_EQ(mismatch.kind(), Kind::ModelContractMismatch);
  EXPECT_EQ(mismatch.userMessage(), QString::fromUtf8("翻译模型版本不兼容，请重新下载"));
  EXPECT_EQ(LightweightQuantUnsupportedFailure().code(), "modelContractMismatch");
  EXPECT_EQ(LightweightQuantUnsupportedFailure().userMessage(), QString::fromUtf8("轻量版模型在本机无法正确翻译，请改用平衡版"));

  for (const std::optional<QString>& code : {std::optional<QString>(), std::optional<QString>(""),
                                             std::optional<QString>("Cancelled"), std::optional<QString>("nope")}) {
    const TranslationFailure failure = TranslationFailure::fromCode(code);
    EXPECT_EQ(failure.kind(), Kind::InferenceUnavailable);
    EXPECT_EQ(failure.userMessage(), QString::fromUtf8("翻译服务暂不可用，请重试"));
  }
  EXPECT_EQ(TranslationFailure::fromCode(QString("deadlineExceeded")).userMessage(),
            QString::fromUtf8("翻译超时，首次加载模型可能较慢，请稍后重试"));
  EXPECT_EQ(TranslationFailure::fromCode(QString("sourceTokenLimitExceeded")).userMessage(),
            QString::fromUtf8("单段原文超过轻量模型的输入上限，请缩短原文后重试。"));
}

TEST(TranslationFailureTest, TextFormNamesTheClassCodeAndDetail) {
  EXPECT_EQ(CancelledFailure().toString(), "CancelledFailure(code: cancelled)");
  EXPECT_EQ(SourceTokenLimitExceededFailure(QString("300/200")).toString(),
            "SourceTokenLimitExceededFailure(code: sourceTokenLimitExceeded, detail: 300/200)");
  EXPECT_STREQ(EmptyInputFailure().what(), "EmptyInputFailure(code: emptyInput)");
}

TEST(TranslationFailureTest, CoercionMapsEveryErrorIntoTheFamily) {
  const TranslationFailure kept = coerce(SourceTokenLimitExceededFailure(QString("9/8")));
  EXPECT_EQ(kept.kind(), Kind::SourceTokenLimitExceeded);
  EXPECT_EQ(kept.detail(), QString("9/8"));

  struct TextCase {
    const char* text;
    Kind kind;
  };
  const TextCase texts[] = {
      {"cancelled", Kind::Cancelled},
      {"sourceTokenLimitExceeded(300, 200)", Kind::SourceTokenLimitExceeded},
      // Two codes: the earlier one in fromCode order wins wherever it stands.
      {"timedOut after packageMissing", Kind::PackageMissing},
      {"SourceLanguageRequiredFailure(sourceLanguageRequired)", Kind::SourceLanguageRequired},
      {"socket closed", Kind::InferenceUnavailable},
  };
  for (const TextCase& c : texts) {
    const TranslationFailure failure = coerce(std::runtime_error(c.text));
    EXPECT_EQ(failure.kind(), c.kind) << c.text;
    EXPECT_FALSE(failure.detail().has_value()) << c.text;
  }
  EXPECT_EQ(coerceTranslationFailure(std::make_exception_ptr(42)).kind(), Kind::InferenceUnavailable);
  EXPECT_EQ(coerce(TranslationPipelineCancelled()).kind(), Kind::Cancelled);

  struct RuntimeCase {
    const char* code;
    const char* stage;
    const char* status;
    Kind kind;
  };
  const RuntimeCase runtime[] = {
      {"TRANSLATION_CANCELLED", "token_decode", "", Kind::Cancelled},
      {"TRANSLATION_RUN_FAILED", "cancelled", "", Kind::Cancelled},
      {"translation_deadline", "sample", "", Kind::DeadlineExceeded},
      {"TRANSLATION_RUN_FAILED", "deadlineExceeded", "lightweight_quant_unsupported", Kind::DeadlineExceeded},
      {"TRANSLATION_RUN_FAILED", "sample", "lightweight_quant_unsupported", Kind::LightweightQuantUnsupported},
      {"TRANSLATION_RUN_FAILED", "validate", "", Kind::ModelContractMismatch},
      {"TRANSLATION_BAD_ARGS", "decode", "", Kind::ModelContractMismatch},
      // The message names a family code, but a runtime failure maps by its fields alone.
      {"TRANSLATION_RUN_FAILED", "sample", "", Kind::GenerationFailed},
  };
  for (const RuntimeCase& c : runtime) {
    EXPECT_EQ(coerce(TranslationRuntimeFailure(c.code, c.stage, c.status, "emptyInput")).kind(), c.kind)
        << c.code << " " << c.stage;
  }
}

TEST(TranslationFailureTest, FailureReplyCarriesAnEmptyProvenance) {
  const Json reply = encodeTranslationFailure(CancelledFailure());
  EXPECT_EQ(common::writeJson(reply),
            "{\"ok\":false,\"code\":\"cancelled\",\"error\":\"翻译已取消\",\"effectiveModelId\":null,"
            "\"effectiveModelVersion\":null,\"fallbackUsed\":false,\"profile\":null,\"coreModelId\":null,"
            "\"coreModelVersion\":null,\"languagePackId\":null,\"languagePackVersion\":null,\"sourceLanguage\":null,"
            "\"targetLanguage\":null,\"detectionMethod\":null,\"detectionConfidence\":null,\"usedOpenCc\":false,"
            "\"modelId\":null,\"modelVersion\":null,\"usedFallbackModel\":false}");
  const Json withDetection = encodeTranslationFailure(SameLanguageFailure(), LanguageDetectionResult{});
  EXPECT_EQ(withDetection.begin().key(), "ok");
  EXPECT_EQ(std::next(withDetection.begin(), 3).key(), "sourceLanguageDetection");

  TranslationProvenance provenance;
  provenance.effectiveModelId = "translation/x";
  provenance.fallbackUsed = true;
  const Json json = encodeTranslationProvenance(provenance);
  EXPECT_EQ(json.size(), 16u);
  EXPECT_EQ(json["modelId"], "translation/x");
  EXPECT_EQ(json["usedFallbackModel"], true);
}

TEST(TranslationFailureTest, TriggerReadsItsWireName) {
  EXPECT_EQ(translationTriggerFromWire("manualRetry"), TranslationTrigger::manualRetry);
  EXPECT_EQ(translationTriggerFromWire("ManualRetry"), TranslationTrigger::initial);
  EXPECT_EQ(translationTriggerText(TranslationTrigger::sourceEdit), "TranslationTrigger.sourceEdit");
}

}  // namespace
}  // namespace app
