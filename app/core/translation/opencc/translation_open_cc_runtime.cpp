#include "app/core/translation/opencc/translation_open_cc_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <qcoro/qcoroprocess.h>

#include "app/core/translation/opencc/open_cc_runtime_files.h"
#include "common/process_reaper.h"

namespace app {

namespace {

bool holdsEveryRuntimeFile(const QDir& candidate) {
  for (const QString& file : openCcRuntimeFiles()) {
    if (!QFileInfo(candidate.filePath(file)).isFile()) return false;
  }
  return true;
}

QString strictUtf8(const QByteArray& bytes, const char* stream) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    throw OpenCcConversionError(QStringLiteral("translationOpenCcFailed:the converter's %1 is not valid UTF-8")
                                    .arg(QLatin1String(stream)));
  return text;
}

QString configurationName(OpenCcConversionDirection direction) {
  return direction == OpenCcConversionDirection::simplifiedToTraditional ? QStringLiteral("s2twp.json")
                                                                          : QStringLiteral("tw2sp.json");
}

}  // namespace

std::shared_ptr<TranslationOpenCcRuntime> TranslationOpenCcRuntime::load(const QString& runtimeFolder,
                                                                         std::chrono::milliseconds timeLimit) {
  if (!QFileInfo(runtimeFolder).isDir()) throw OpenCcConversionError(QStringLiteral("translationOpenCcNotReleased"));
  const std::optional<QString> root = runtimeRoot(runtimeFolder);
  if (!root) throw OpenCcConversionError(QStringLiteral("translationOpenCcRuntimeFilesMissing"));
  return std::make_shared<TranslationOpenCcRuntime>(*root, timeLimit);
}

std::optional<QString> TranslationOpenCcRuntime::runtimeRoot(const QString& runtimeFolder) {
  const QDir folder(runtimeFolder);
  if (holdsEveryRuntimeFile(folder)) return folder.absolutePath();
  const QStringList children = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& child : children) {
    const QDir candidate(folder.filePath(child));
    if (holdsEveryRuntimeFile(candidate)) return candidate.absolutePath();
  }
  return std::nullopt;
}

QString TranslationOpenCcRuntime::defaultRuntimeFolder() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translation_runtime"));
}

TranslationOpenCcRuntime::TranslationOpenCcRuntime(QString root, std::chrono::milliseconds timeLimit)
    : root_(std::move(root)),
      executable_(QDir(root_).filePath(openCcRuntimeFiles().front())),
      timeLimit_(timeLimit) {}

QCoro::Task<QString> TranslationOpenCcRuntime::convert(QString text, OpenCcConversionDirection direction,
                                                       OpenCcCancellationCheck isCancelled) {
  if (text.isEmpty()) co_return text;
  if (isCancelled && isCancelled()) throw OpenCcConversionError(QStringLiteral("translationCancelled"));
  const QString configuration = QDir(root_).filePath(QStringLiteral("share/opencc/") + configurationName(direction));
  if (!QFileInfo(configuration).isFile())
    throw OpenCcConversionError(QStringLiteral("translationOpenCcRuntimeFilesMissing"));

  // A converter still running when the conversion ends early is killed and reaped by the event
  // loop, never waited for here.
  const common::ReapedProcess process(new QProcess);
  process->setProgram(executable_);
  process->setArguments({QStringLiteral("-c"), configuration});
  process->setWorkingDirectory(root_);
  process->setProcessChannelMode(QProcess::SeparateChannels);
  // Both output channels fill QProcess's own buffers from the event loop while stdin drains, so a
  // large text cannot stall on full pipes.
  process->start();
  if (!co_await qCoro(process.get()).waitForStarted())
    throw OpenCcConversionError(QStringLiteral("translationOpenCcFailed:could not start %1: %2")
                                    .arg(executable_, process->errorString()));
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  process->write(text.toUtf8());
  process->closeWriteChannel();

  if (!co_await qCoro(process.get()).waitForFinished(timeLimit_))
    throw OpenCcConversionError(QStringLiteral("translationOpenCcTimedOut"));
  const QString output = strictUtf8(process->readAllStandardOutput(), "output");
  const QString error = strictUtf8(process->readAllStandardError(), "error text").trimmed();
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    throw OpenCcConversionError(error.isEmpty() ? QStringLiteral("translationOpenCcFailed")
                                                : QStringLiteral("translationOpenCcFailed:") + error);
  }
  if (isCancelled && isCancelled()) throw OpenCcConversionError(QStringLiteral("translationCancelled"));
  co_return withoutOneTrailingLineBreak(output);
}

QString withoutOneTrailingLineBreak(const QString& text) {
  if (text.endsWith(QLatin1String("\r\n"))) return text.chopped(2);
  if (text.endsWith(QLatin1Char('\n'))) return text.chopped(1);
  return text;
}

}  // namespace app
