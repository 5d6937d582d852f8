#include "app/core/translation/text/translation_failure_coercion.h"

#include <array>

#include "app/core/translation/text/translation_runtime_errors.h"
#include "common/exception_text.h"

namespace app {

namespace {

constexpr std::array<const char*, 17> kCodesInOrder{
    "emptyInput",         "sameLanguage",         "packageMissing",   "packageCorrupt",
    "unsupportedPair",    "sourceLanguageRequired", "modelContractMismatch", "resourceBusy",
    "outOfMemory",        "cancelled",            "timedOut",         "inferenceUnavailable",
    "generationFailed",   "sourceTokenLimitExceeded", "modelNotInteractive", "modelQualityGateFailed",
    "deadlineExceeded"};

TranslationFailure fromRuntimeFailure(const TranslationRuntimeFailure& failure) {
  const QString code = failure.failureCode().toUpper();
  const QString& stage = failure.stage();
  if (stage == QLatin1String("cancelled") || code.contains(QLatin1String("CANCEL"))) return CancelledFailure();
  if (stage == QLatin1String("deadlineExceeded") || code.contains(QLatin1String("DEADLINE")))
    return DeadlineExceededFailure();
  if (failure.nativeStatus() == QLatin1String("lightweight_quant_unsupported"))
    return LightweightQuantUnsupportedFailure();
  if (code.contains(QLatin1String("BAD_ARGS")) || stage == QLatin1String("validate"))
    return ModelContractMismatchFailure();
  return GenerationFailedFailure();
}

TranslationFailure fromText(const QString& text) {
  for (const char* code : kCodesInOrder) {
    if (text.contains(QLatin1String(code))) return TranslationFailure::fromCode(QString::fromLatin1(code));
  }
  return InferenceUnavailableFailure();
}

}  // namespace

TranslationFailure coerceTranslationFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TranslationFailure& failure) {
    return failure;
  } catch (const TranslationRuntimeFailure& failure) {
    return fromRuntimeFailure(failure);
  } catch (const TranslationPipelineCancelled&) {
    return CancelledFailure();
  } catch (...) {
    return fromText(common::exceptionText(error));
  }
}

}  // namespace app
