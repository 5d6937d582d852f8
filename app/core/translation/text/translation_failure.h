#pragma once

#include <QString>

#include <optional>

#include "common/coded_failure.h"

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
// ledger, and the Chinese message shown to the user unchanged; the detail, when given, is the
// details text. The concrete classes below add no state, so a failure copied as this base keeps
// its class. what() is toString().
class TranslationFailure : public common::CodedFailure {
 public:
  TranslationFailure(TranslationFailureKind kind, std::optional<QString> detail = std::nullopt);
  // The family member with a message of its own where the table's would misstate the cause (a model
  // this version can never install is no download away); code and class stay the member's.
  static TranslationFailure withUserMessage(TranslationFailureKind kind, QString userMessage);

  TranslationFailureKind kind() const { return kind_; }
  const QString& userMessage() const { return message(); }
  std::optional<QString> detail() const;
  // The concrete class name, e.g. "CancelledFailure".
  QString className() const;
  // "CancelledFailure(code: cancelled)" or "...(code: c, detail: d)".
  QString toString() const;

  // The failure whose code equals `code`; "modelContractMismatch" is always the contract mismatch,
  // anything unknown (null included) is inferenceUnavailable. Never carries a detail.
  static TranslationFailure fromCode(const std::optional<QString>& code);

 private:
  TranslationFailure(TranslationFailureKind kind, std::optional<QString> detail, QString userMessage);

  TranslationFailureKind kind_;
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
