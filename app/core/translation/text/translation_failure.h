#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace app {

// The closed family of translation failures, in the order of the family's table.
enum class TranslationFailureKind {
  EmptyInput,
  SameLanguage,
  PackageMissing,
  PackageCorrupt,
  UnsupportedPair,
  SourceLanguageRequired,
  ModelContractMismatch,
  LightweightQuantUnsupported,
  ResourceBusy,
  OutOfMemory,
  Cancelled,
  TimedOut,
  InferenceUnavailable,
  GenerationFailed,
  SourceTokenLimitExceeded,
  ModelNotInteractive,
  ModelQualityGateFailed,
  DeadlineExceeded,
};

// A typed translation failure: a stable camelCase code that travels between windows and into the
// ledger, and the Chinese message shown to the user unchanged. The concrete classes below add no
// state, so a failure copied as this base keeps its class.
class TranslationFailure : public std::exception {
 public:
  TranslationFailure(TranslationFailureKind kind, std::optional<QString> detail = std::nullopt);

  TranslationFailureKind kind() const { return kind_; }
  QString code() const;
  QString userMessage() const;
  const std::optional<QString>& detail() const { return detail_; }
  // The concrete class name, e.g. "CancelledFailure".
  QString className() const;
  // "CancelledFailure(code: cancelled)" or "...(code: c, detail: d)".
  QString toString() const;
  const char* what() const noexcept override { return text_.c_str(); }

  // The failure whose code equals `code`; "modelContractMismatch" is always the contract mismatch,
  // anything unknown (null included) is inferenceUnavailable. Never carries a detail.
  static TranslationFailure fromCode(const std::optional<QString>& code);

 private:
  TranslationFailureKind kind_;
  std::optional<QString> detail_;
  std::string text_;
};

template <TranslationFailureKind K>
class TypedTranslationFailure : public TranslationFailure {
 public:
  explicit TypedTranslationFailure(std::optional<QString> detail = std::nullopt)
      : TranslationFailure(K, std::move(detail)) {}
};

using EmptyInputFailure = TypedTranslationFailure<TranslationFailureKind::EmptyInput>;
using SameLanguageFailure = TypedTranslationFailure<TranslationFailureKind::SameLanguage>;
using PackageMissingFailure = TypedTranslationFailure<TranslationFailureKind::PackageMissing>;
using PackageCorruptFailure = TypedTranslationFailure<TranslationFailureKind::PackageCorrupt>;
using UnsupportedPairFailure = TypedTranslationFailure<TranslationFailureKind::UnsupportedPair>;
using SourceLanguageRequiredFailure = TypedTranslationFailure<TranslationFailureKind::SourceLanguageRequired>;
using ModelContractMismatchFailure = TypedTranslationFailure<TranslationFailureKind::ModelContractMismatch>;
using LightweightQuantUnsupportedFailure =
    TypedTranslationFailure<TranslationFailureKind::LightweightQuantUnsupported>;
using ResourceBusyFailure = TypedTranslationFailure<TranslationFailureKind::ResourceBusy>;
using OutOfMemoryFailure = TypedTranslationFailure<TranslationFailureKind::OutOfMemory>;
using CancelledFailure = TypedTranslationFailure<TranslationFailureKind::Cancelled>;
using TimedOutFailure = TypedTranslationFailure<TranslationFailureKind::TimedOut>;
using InferenceUnavailableFailure = TypedTranslationFailure<TranslationFailureKind::InferenceUnavailable>;
using GenerationFailedFailure = TypedTranslationFailure<TranslationFailureKind::GenerationFailed>;
using SourceTokenLimitExceededFailure = TypedTranslationFailure<TranslationFailureKind::SourceTokenLimitExceeded>;
using ModelNotInteractiveFailure = TypedTranslationFailure<TranslationFailureKind::ModelNotInteractive>;
using ModelQualityGateFailedFailure = TypedTranslationFailure<TranslationFailureKind::ModelQualityGateFailed>;
using DeadlineExceededFailure = TypedTranslationFailure<TranslationFailureKind::DeadlineExceeded>;

}  // namespace app
