#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QString>

#include "app/core/translation/opencc/translation_open_cc_converter.h"

namespace app {

// Runs the OpenCC command-line converter of a runtime folder, one short-lived process per
// conversion, started by its full path with an argument vector (never a shell or PATH).
class TranslationOpenCcRuntime : public TranslationOpenCcConverter {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{15'000};

  // The runtime of `runtimeFolder`; throws OpenCcConversionError "translationOpenCcNotReleased"
  // when the folder does not exist, "translationOpenCcRuntimeFilesMissing" when no root holds every
  // file of openCcRuntimeFiles().
  static std::shared_ptr<TranslationOpenCcRuntime> load(const QString& runtimeFolder,
                                                        std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
  // The folder itself or, in listing order, the first folder directly inside it that holds every
  // runtime file.
  static std::optional<QString> runtimeRoot(const QString& runtimeFolder);
  // "translation_runtime" in the folder of the running program.
  static QString defaultRuntimeFolder();

  TranslationOpenCcRuntime(QString root, std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

  const QString& root() const { return root_; }
  const QString& executable() const { return executable_; }

  QCoro::Task<QString> convert(QString text, OpenCcConversionDirection direction,
                               OpenCcCancellationCheck isCancelled) override;

 private:
  QString root_;
  QString executable_;
  std::chrono::milliseconds timeLimit_;
};

// The text without one trailing line break: "\r\n" when it ends so, else "\n", else nothing.
QString withoutOneTrailingLineBreak(const QString& text);

}  // namespace app
