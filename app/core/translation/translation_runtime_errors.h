#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A failure reported by the host translation runtime: its upper-snake failure code, the stage that
// failed and the native status text.
class TranslationRuntimeFailure : public std::runtime_error {
 public:
  TranslationRuntimeFailure(QString failureCode, QString stage, QString nativeStatus, const QString& message = {})
      : std::runtime_error((message.isEmpty() ? failureCode : message).toStdString()),
        failureCode_(std::move(failureCode)),
        stage_(std::move(stage)),
        nativeStatus_(std::move(nativeStatus)) {}

  const QString& failureCode() const { return failureCode_; }
  const QString& stage() const { return stage_; }
  const QString& nativeStatus() const { return nativeStatus_; }

 private:
  QString failureCode_;
  QString stage_;
  QString nativeStatus_;
};

// A pipeline's own signal that it stopped because its request was cancelled.
class TranslationPipelineCancelled : public std::runtime_error {
 public:
  explicit TranslationPipelineCancelled(const char* text = "translation pipeline cancelled")
      : std::runtime_error(text) {}
};

}  // namespace app
