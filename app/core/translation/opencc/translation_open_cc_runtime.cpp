#include "app/core/translation/opencc/translation_open_cc_runtime.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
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

// A piece per pool thread, each of at least 16 KiB: smaller ones cost more to hand over than they save.
std::size_t parallelPieces(std::size_t utf8Bytes) {
  const auto threads = static_cast<std::size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
  return std::clamp<std::size_t>(utf8Bytes / (16 * 1024), 1, threads);
}

// Started outside the co_await expression: GCC 12 destroys a closure that is a temporary of one twice.
QFuture<std::optional<std::string>> startConversion(std::shared_ptr<OpenCcLibrary> library, QString configuration,
                                                    std::string text) {
  return QtConcurrent::run([library = std::move(library), configuration = std::move(configuration),
                            text = std::move(text)] { return library->convert(configuration, text); });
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
      timeLimit_(timeLimit),
      library_(std::make_shared<OpenCcLibrary>()) {}

QCoro::Task<QString> TranslationOpenCcRuntime::convert(QString text, OpenCcConversionDirection direction,
                                                       OpenCcCancellationCheck isCancelled) {
  if (text.isEmpty()) co_return text;
  if (isCancelled && isCancelled()) throw OpenCcConversionError(QStringLiteral("translationCancelled"));
  const QString configuration = QDir(root_).filePath(QStringLiteral("share/opencc/") + configurationName(direction));
  if (!QFileInfo(configuration).isFile())
    throw OpenCcConversionError(QStringLiteral("translationOpenCcRuntimeFilesMissing"));
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');

  // The pieces convert side by side on the pool.
  const std::string utf8 = text.toStdString();
  std::vector<QFuture<std::optional<std::string>>> converting;
  for (std::string& piece : OpenCcLibrary::piecesAtLineBreaks(utf8, parallelPieces(utf8.size())))
    converting.push_back(startConversion(library_, configuration, std::move(piece)));
  std::string converted;
  bool readable = true;
  for (QFuture<std::optional<std::string>>& future : converting) {
    const std::optional<std::string> part = co_await future;
    readable = readable && part;
    if (readable) converted += *part;
  }
  QString output;
  if (readable)
    output = QString::fromStdString(converted);
  else
    output = co_await convertWithProgram(std::move(text), configuration);
  if (isCancelled && isCancelled()) throw OpenCcConversionError(QStringLiteral("translationCancelled"));
  co_return withoutOneTrailingLineBreak(output);
}

QCoro::Task<QString> TranslationOpenCcRuntime::convertWithProgram(QString text, QString configuration) {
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
  process->write(text.toUtf8());
  process->closeWriteChannel();

  if (!co_await qCoro(process.get()).waitForFinished(timeLimit_))
    throw OpenCcConversionError(QStringLiteral("translationOpenCcTimedOut"));
  QString output = strictUtf8(process->readAllStandardOutput(), "output");
  const QString error = strictUtf8(process->readAllStandardError(), "error text").trimmed();
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    throw OpenCcConversionError(error.isEmpty() ? QStringLiteral("translationOpenCcFailed")
                                                : QStringLiteral("translationOpenCcFailed:") + error);
  }
  co_return output;
}

QString withoutOneTrailingLineBreak(const QString& text) {
  if (text.endsWith(QLatin1String("\r\n"))) return text.chopped(2);
  if (text.endsWith(QLatin1Char('\n'))) return text.chopped(1);
  return text;
}

}  // namespace app
