#include "app/core/models/downloads/model_download_manager.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/core/models/registry/built_in_model_sources.h"
#include "app/core/models/downloads/local_model_copy.h"
#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_install_lock.h"
#include "app/core/models/registry/model_install_eligibility.h"
#include "app/core/models/registry/model_pointer.h"
#include "common/coded_failure.h"
#include "common/log.h"

namespace app {

namespace {

constexpr qint64 kResumableBytes = 1'048'576;
constexpr qint64 kPreflightMargin = 1'048'576;
constexpr int kStallLimit = 3;
constexpr auto kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Orlisk/1.0";

ModelDownloadFailure failure(const char* code, const char* message) {
  return ModelDownloadFailure(QLatin1String(code), QString::fromUtf8(message));
}
ModelDownloadFailure networkInterrupted() { return failure("networkUnavailable", "网络连接中断，已保留下载进度。"); }
ModelDownloadFailure noMoreData() { return failure("networkUnavailable", "下载服务未返回更多数据，已保留下载进度。"); }
ModelDownloadFailure timedOut() { return failure("timeout", "下载超时，已保留下载进度。"); }
ModelDownloadFailure sizeMismatch() { return failure("integrity", "文件大小校验失败，请切换下载源或重试。"); }
ModelDownloadFailure digestMismatch() { return failure("integrity", "文件校验失败，请重新下载。"); }
ModelDownloadFailure emptyResponse() { return failure("emptyResponse", "下载服务返回了空文件，请重试。"); }
ModelDownloadFailure diskWriteFailed() { return failure("diskWriteFailed", "模型文件写入失败，请检查磁盘空间和权限。"); }

ModelDownloadFailure httpFailure(int status) {
  if (status == 403 || status == 429) return failure("serverUnavailable", "下载服务器拒绝或限制了请求，请切换下载源。");
  if (status == 404 || status == 408 || status == 410 || status >= 500)
    return failure("serverUnavailable", "下载服务暂时不可用，请稍后重试。");
  return failure("serverRejected", "下载服务拒绝了请求，请切换下载源。");
}

// A file that cannot be checked is never fetched: its install is refused before the first byte.
void requireKnownDigests(const LocalModelManifest& manifest) {
  if (!isInstallable(manifest)) throw ModelDownloadFailure(QStringLiteral("digestUnknown"), notInstallableReason(manifest));
}

bool retryable(const QString& code) {
  return code == QLatin1String("networkUnavailable") || code == QLatin1String("timeout") ||
         code == QLatin1String("serverUnavailable") || code == QLatin1String("integrity");
}

qint64 fileLength(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.size() : 0;
}

void removeFile(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path)) throw ModelFileError("Cannot delete " + path);
}

void replaceWith(const QString& part, const QString& final) {
  removeFile(final);
  if (!QFile::rename(part, final)) throw ModelFileError("Cannot rename " + part + " to " + final);
}

// Raised while writing the part file; becomes "diskWriteFailed".
class PartWriteError : public common::CodedFailure {
 public:
  explicit PartWriteError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_PART_WRITE_FAILED"), text) {}
};

QCoro::Task<void> sleepFor(std::chrono::milliseconds delay) {
  QTimer timer;
  timer.setSingleShot(true);
  common::AsyncEvent done;
  QObject::connect(&timer, &QTimer::timeout, [done] { done.set(); });
  timer.start(delay);
  co_await done.wait();
}

std::optional<qint64> freeBytesOf(const QString& folder) {
  const QStorageInfo storage(QFileInfo(folder).absoluteFilePath());
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  return storage.bytesAvailable();
}

}  // namespace

QString modelFolderKey(const QString& modelDir) { return QDir::cleanPath(QFileInfo(modelDir).absoluteFilePath()); }

struct ModelDownloadManager::Install {
  common::CancelToken cancel;
  ProgressCallback onProgress;
  std::optional<QString> source;
  qint64 done = 0;
  qint64 total = 0;

  void report(qint64 doneBytes) const {
    if (!onProgress) return;
    const double fraction = total < 1 ? 0.0 : static_cast<double>(doneBytes) / static_cast<double>(total);
    onProgress(std::clamp(fraction, 0.0, 0.99));
  }
};

void ModelLease::release() {
  if (state_->released) return;
  state_->released = true;
  auto& leases = state_->tables->leases;
  const auto found = leases.find(state_->key);
  if (found == leases.end()) return;
  if (found->second > 1) --found->second;
  else leases.erase(found);
}

ModelDownloadManager::ModelDownloadManager(ModelInstallTables& tables, ModelFileVerifier& verifier, Options options)
    : tables_(tables),
      verifier_(verifier),
      options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  if (!options_.freeSpace) options_.freeSpace = freeBytesOf;
  if (!options_.alternates) options_.alternates = &alternateDownloadTable();
}

ModelDownloadManager::~ModelDownloadManager() = default;

QCoro::Task<QString> ModelDownloadManager::install(std::optional<common::CancelToken> cancel,
                                                   LocalModelManifest manifest, QString modelDir,
                                                   ProgressCallback onProgress, std::optional<QString> source) {
  const QString key = modelFolderKey(modelDir);
  if (const auto running = tables_.installs.find(key); running != tables_.installs.end()) {
    const auto shared = running->second;
    co_return co_await shared.result();
  }
  Completion<QString> result;
  tables_.installs.emplace(key, result);
  std::exception_ptr error;
  std::optional<QString> versionDir;
  try {
    versionDir = co_await lockedInstall(cancel.value_or(common::CancelToken()), std::move(manifest), modelDir,
                                        std::move(onProgress), std::move(source));
  } catch (...) {
    error = std::current_exception();
  }
  if (const auto entry = tables_.installs.find(key); entry != tables_.installs.end() && entry->second.sameAs(result))
    tables_.installs.erase(entry);
  if (error) {
    result.fail(error);
    std::rethrow_exception(error);
  }
  result.complete(*versionDir);
  co_return *versionDir;
}

QCoro::Task<QString> ModelDownloadManager::lockedInstall(common::CancelToken cancel, LocalModelManifest manifest,
                                                         QString modelDir, ProgressCallback onProgress,
                                                         std::optional<QString> source) {
  requireKnownDigests(manifest);
  auto lock = ModelInstallLock::acquire(modelDir);

  qint64 needed = 0;
  for (const auto& artifact : manifest.artifacts) needed += std::max<qint64>(artifact.size, 0);
  if (needed > 0) {
    if (const auto free = options_.freeSpace(modelDir); free && *free < needed + kPreflightMargin)
      throw ModelStorageException(QStringLiteral("diskSpace"), QStringLiteral("磁盘空间不足：需要约 %1 字节，可用 %2 字节")
                                                                   .arg(needed + kPreflightMargin)
                                                                   .arg(*free));
  }
  const QString versionDir = QDir(modelDir).filePath(manifest.modelVersion);
  if (!QDir().mkpath(versionDir)) throw ModelFileError("Cannot create the version folder " + versionDir);

  Install install{cancel, std::move(onProgress), std::move(source), 0, needed};
  for (const auto& artifact : manifest.artifacts) {
    const QString final = QDir(versionDir).filePath(artifact.relativePath);
    if (co_await matches(final, artifact)) {
      install.done += artifact.size > 0 ? artifact.size : fileLength(final);
      install.report(install.done);
      continue;
    }
    const QString folder = QFileInfo(final).path();
    if (!QDir().mkpath(folder)) throw ModelFileError("Cannot create the folder " + folder);
    const QString part = final + QStringLiteral(".part");
    if (!co_await matches(part, artifact)) co_await downloadArtifact(install, artifact, part);
    const qint64 length = fileLength(part);
    replaceWith(part, final);
    install.done += artifact.size > 0 ? artifact.size : length;
    install.report(install.done);
  }
  switchModelPointer(modelDir, manifest.modelVersion, manifest.id);
  if (install.onProgress) install.onProgress(1.0);
  lock->release();
  co_return versionDir;
}

QCoro::Task<bool> ModelDownloadManager::matches(const QString& path, const ModelArtifact& artifact) {
  const QFileInfo info(path);
  if (!info.exists() || (artifact.size > 0 && info.size() != artifact.size)) co_return false;
  co_return co_await verifier_.verifyModelFile(path, artifact.sha256, artifact.size);
}

QCoro::Task<void> ModelDownloadManager::downloadArtifact(Install& install, const ModelArtifact& artifact,
                                                         const QString& partPath) {
  const bool resumable = artifact.size >= kResumableBytes;
  if (artifact.size > 0 && fileLength(partPath) == artifact.size &&
      !co_await verifier_.verifyModelFile(partPath, artifact.sha256, artifact.size))
    removeFile(partPath);
  const auto candidates = resolveCandidates(artifact, install.source, *options_.alternates);

  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const auto& candidate = candidates[index];
    int stalls = 0;
    std::optional<ModelDownloadFailure> last;
    while (true) {
      const qint64 before = fileLength(partPath);
      std::optional<ModelDownloadFailure> failed;
      bool abandonNow = false;
      try {
        co_await fetchOnce(install, artifact, partPath, candidate);
        if (artifact.size <= 0 || fileLength(partPath) >= artifact.size) co_return;
        if (!resumable) {
          failed = sizeMismatch();
          abandonNow = true;
        } else if (fileLength(partPath) > before) {
          stalls = 0;
          continue;  // the next range follows at once
        } else {
          failed = noMoreData();
        }
      } catch (const ModelDownloadCancelled&) {
        throw;
      } catch (const ModelDownloadFailure& error) {
        failed = error;
      } catch (const HttpTransportError& error) {
        failed = error.isTimeout() ? timedOut() : networkInterrupted();
      } catch (const PartWriteError&) {
        failed = diskWriteFailed();
      } catch (const ModelFileError&) {
        failed = diskWriteFailed();
      } catch (const std::exception&) {
        failed = networkInterrupted();
      }
      last = failed;
      const qint64 now = fileLength(partPath);
      if (!abandonNow)
        abandonNow = !retryable(failed->code()) || !resumable || now >= artifact.size;
      if (!abandonNow) {
        stalls = now > before ? 0 : stalls + 1;
        abandonNow = stalls >= kStallLimit;
      }
      if (abandonNow) break;
      if (install.cancel.isCancelled()) throw ModelDownloadCancelled(install.cancel.reason());
      co_await sleepFor(options_.retryBaseDelay * (1 << std::clamp(stalls - 1, 0, 4)));
    }
    if (index + 1 == candidates.size() || !retryable(last->code())) throw *last;
  }
}

QCoro::Task<void> ModelDownloadManager::fetchOnce(Install& install, const ModelArtifact& artifact,
                                                  const QString& partPath, const DownloadCandidate& candidate) {
  if (const QUrl url(candidate.url); url.isLocalFile()) {
    co_await copyFromFolder(install, artifact, partPath, url.toLocalFile());
    co_return;
  }
  const bool resumable = artifact.size >= kResumableBytes;
  qint64 start = fileLength(partPath);
  if (artifact.size > 0 && start > artifact.size) {
    removeFile(partPath);
    start = 0;
  }
  StreamedHttpResponse::Headers headers = {{"User-Agent", kUserAgent}};
  if (artifact.size > 0) {
    if (resumable) {
      const qint64 end = std::clamp(start + options_.rangeChunkBytes - 1, start, artifact.size - 1);
      headers.emplace_back("Range", "bytes=" + QByteArray::number(start) + "-" + QByteArray::number(end));
    } else if (start > 0) {
      headers.emplace_back("Range", "bytes=" + QByteArray::number(start) + "-");
    }
  }
  auto response = std::make_unique<StreamedHttpResponse>(*network_, candidate.url, headers, options_.timeouts,
                                                         install.cancel);
  co_await response->waitForHeaders();
  if (response->status() < 200 || response->status() > 299) {
    const int status = response->status();
    response->abort();
    throw httpFailure(status);
  }
  static const QRegularExpression contentRange(QStringLiteral("^bytes\\s+(\\d+)-\\d+/(?:\\d+|\\*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
  bool append = false;
  if (start > 0 && response->status() == 206) {
    const auto match = contentRange.match(QString::fromLatin1(response->header("Content-Range").value_or(QByteArray())));
    append = match.hasMatch() && match.captured(1).toLongLong() == start;
    if (!append) {
      // The server answered another range than asked: start the file over with a plain GET.
      response->abort();
      response = std::make_unique<StreamedHttpResponse>(*network_, candidate.url,
                                                        StreamedHttpResponse::Headers{{"User-Agent", kUserAgent}},
                                                        options_.timeouts, install.cancel);
      co_await response->waitForHeaders();
      if (response->status() < 200 || response->status() > 299) {
        const int status = response->status();
        response->abort();
        throw httpFailure(status);
      }
    }
  }
  const qint64 offset = append ? start : 0;
  const qint64 expected = append ? artifact.size - start : artifact.size;
  if (const auto header = response->header("Content-Length"); header && artifact.size > 0 && expected >= 0) {
    bool ok = false;
    const qint64 declared = header->trimmed().toLongLong(&ok);
    if (ok && (resumable ? declared > expected : declared != expected)) {
      response->abort();
      throw sizeMismatch();
    }
  }
  if (response->status() == 204 || response->status() == 205) {
    response->abort();
    throw emptyResponse();
  }

  QFile file(partPath);
  if (!file.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
    throw PartWriteError(("Cannot open " + partPath + ": " + file.errorString()).toStdString());
  qint64 received = 0;
  try {
    while (true) {
      const QByteArray chunk = co_await response->nextChunk();
      if (chunk.isEmpty()) break;
      if (artifact.size <= 0 && received + chunk.size() > options_.unsizedBodyLimit) {
        response->abort();
        file.close();
        removeFile(partPath);
        throw sizeMismatch();
      }
      if (file.write(chunk) != chunk.size())
        throw PartWriteError(("Cannot write " + partPath + ": " + file.errorString()).toStdString());
      received += chunk.size();
      install.report(received + offset + install.done);
    }
    if (!file.flush()) throw PartWriteError(("Cannot flush " + partPath + ": " + file.errorString()).toStdString());
  } catch (...) {
    file.close();
    throw;
  }
  file.close();

  const qint64 length = fileLength(partPath);
  if (artifact.size <= 0 || length == artifact.size) {
    if (!co_await verifier_.verifyModelFile(partPath, artifact.sha256, artifact.size)) {
      removeFile(partPath);
      throw digestMismatch();
    }
  } else if (length > artifact.size) {
    removeFile(partPath);
    throw sizeMismatch();
  } else if (!resumable) {
    throw sizeMismatch();
  }
}

QCoro::Task<void> ModelDownloadManager::copyFromFolder(Install& install, const ModelArtifact& artifact,
                                                       const QString& partPath, const QString& sourcePath) {
  const qint64 size = artifact.size;
  QFuture<QString> copying =
      QtConcurrent::run([sourcePath, partPath, size] { return copyLocalModelFile(sourcePath, partPath, size); });
  const QString error = co_await copying;
  if (!error.isEmpty()) {
    common::debugLog("models", QStringLiteral("local copy failed: ") + error);
    removeFile(partPath);
    throw failure("sourceUnavailable", "本地模型文件不可用，请检查模型来源文件夹。");
  }
  install.report(install.done + fileLength(partPath));
  if (!co_await verifier_.verifyModelFile(partPath, artifact.sha256, artifact.size)) {
    removeFile(partPath);
    throw digestMismatch();
  }
}

int ModelDownloadManager::leaseCount(const QString& modelDir) const {
  const auto found = tables_.leases.find(modelFolderKey(modelDir));
  return found == tables_.leases.end() ? 0 : found->second;
}

QCoro::Task<void> ModelDownloadManager::uninstall(LocalModelManifest manifest, QString modelDir) {
  const std::vector<UninstallGate> gates = uninstallGates_;  // a gate may be added while one is asked
  for (const UninstallGate& gate : gates) {
    QCoro::Task<bool> asked = gate(manifest.id);
    const bool released = co_await std::move(asked);
    if (!released) throw ModelInUseException(manifest.id);
  }
  if (leaseCount(modelDir) > 0) throw ModelInUseException(manifest.id);
  auto lock = ModelInstallLock::acquire(modelDir);
  if (leaseCount(modelDir) > 0) throw ModelInUseException(manifest.id);
  // Everything but the lock goes while the lock is still held, so no install can start in a
  // half-removed folder.
  const QDir folder(modelDir);
  for (const QFileInfo& entry :
       folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.fileName() == QLatin1String(".install.lock")) continue;
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                             : QFile::remove(entry.absoluteFilePath());
    if (!removed) throw ModelFileError("Cannot delete " + entry.absoluteFilePath());
  }
  lock->release();
  if (folder.exists() && !QDir(modelDir).removeRecursively()) throw ModelFileError("Cannot delete " + modelDir);
  co_return;
}

ModelLease ModelDownloadManager::acquireLease(const QString& versionDir, const QString& modelId) {
  if (!QFileInfo(versionDir).isDir()) throw ModelStateError("模型未安装：" + modelId);
  const QString key = modelFolderKey(QFileInfo(QFileInfo(versionDir).absoluteFilePath()).path());
  ++tables_.leases[key];
  return ModelLease(std::make_shared<ModelLease::State>(ModelLease::State{&tables_, key, false}));
}

}  // namespace app
