#pragma once

#include <QString>

#include "common/coded_failure.h"
#include "common/json.h"

namespace app {

// What a host runtime failure measured besides its code, stage and status.
struct TranslationRuntimeFailureDetails {
  qint64 nativeReturnCode = 0;
  qint64 totalMs = 0;
  common::Json executionReport = common::Json::object();
};

// A failure reported by the host translation runtime: its upper-snake failure code, the stage that
// failed and the native status text. The message, and what(), is the given text or else the code.
class TranslationRuntimeFailure : public common::CodedFailure {
 public:
  TranslationRuntimeFailure(QString failureCode, QString stage, QString nativeStatus, const QString& message = {})
      : TranslationRuntimeFailure(std::move(failureCode), std::move(stage), std::move(nativeStatus), {}, message) {}
  TranslationRuntimeFailure(QString failureCode, QString stage, QString nativeStatus, TranslationRuntimeFailureDetails details,
                            const QString& message = {})
      : CodedFailure((message.isEmpty() ? failureCode : message).toStdString(), failureCode,
                     message.isEmpty() ? failureCode : message, nullptr),
        stage_(std::move(stage)),
        nativeStatus_(std::move(nativeStatus)),
        details_(std::move(details)) {}

  const QString& failureCode() const { return code(); }
  const QString& stage() const { return stage_; }
  const QString& nativeStatus() const { return nativeStatus_; }
  qint64 nativeReturnCode() const { return details_.nativeReturnCode; }
  qint64 totalMs() const { return details_.totalMs; }
  const TranslationRuntimeFailureDetails& details() const { return details_; }

 private:
  QString stage_;
  QString nativeStatus_;
  TranslationRuntimeFailureDetails details_;
};

// A pipeline's own signal that it stopped because its request was cancelled.
class TranslationPipelineCancelled : public common::CodedFailure {
 public:
  explicit TranslationPipelineCancelled(const char* text = "translation pipeline cancelled")
      : CodedFailure(TextOnly{}, QStringLiteral("TRANSLATION_CANCELLED"), std::string(text)) {}
};

}  // namespace app
