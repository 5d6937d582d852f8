#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QString>

#include "app/core/translation/opencc/open_cc_library.h"
#include "app/core/translation/opencc/translation_open_cc_converter.h"

namespace app {

// Converts with the configuration and dictionaries of a runtime folder: in this process through
// libopencc, which loads each configuration once (starting the folder's program costs more than a
// conversion); through the folder's own OpenCC program, one short-lived process per conversion
// started by its full path with an argument vector, when the library cannot read them.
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
  // The program's output for `text`; its time limit, exit code and UTF-8 checks apply.
  QCoro::Task<QString> convertWithProgram(QString text, QString configuration);

  QString root_;
  QString executable_;
  std::chrono::milliseconds timeLimit_;
  std::shared_ptr<OpenCcLibrary> library_;  // shared with conversions still running on a worker
};

// The text without one trailing line break: "\r\n" when it ends so, else "\n", else nothing.
QString withoutOneTrailingLineBreak(const QString& text);

}  // namespace app
