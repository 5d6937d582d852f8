#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/models/downloads/model_download_candidates.h"
#include "app/core/models/downloads/streamed_http_response.h"
#include "common/cancel_token.h"

class QNetworkAccessManager;

namespace app {

class ModelFileVerifier;

// What every download manager of an engine shares: the running installs and the lease counts,
// both keyed by the model folder's absolute path.
struct ModelInstallTables {
  std::map<QString, Completion<QString>> installs;
  std::map<QString, int> leases;
};

// Keeps an installed model in place while a pipeline uses it; uninstall is refused meanwhile.
// Copies share one lease.
class ModelLease {
 public:
  const QString& key() const { return state_->key; }
  bool released() const { return state_->released; }
  // The first call gives the lease back; later calls do nothing.
  void release();

 private:
  friend class ModelDownloadManager;
  struct State {
    ModelInstallTables* tables;
    QString key;
    bool released = false;
  };
  explicit ModelLease(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Installs a model version from its manifest into its model folder: missing files are fetched
// from the ordered sources in ranges of at most 64 MiB, resumed from ".part" files, checked for
// size and SHA-256, and the version becomes current only once every file is in place.
class ModelDownloadManager {
 public:
  using ProgressCallback = std::function<void(double)>;
  using FreeSpaceQuery = std::function<std::optional<qint64>(const QString& folder)>;

  struct Options {
    StreamedHttpResponse::Timeouts timeouts;
    qint64 rangeChunkBytes = 64LL << 20;
    // Files whose manifest gives no size are cut off here, so a bad server cannot fill the disk
    // before the digest check.
    qint64 unsizedBodyLimit = 4LL << 30;
    std::chrono::milliseconds retryBaseDelay{400};
    FreeSpaceQuery freeSpace;  // default: the bytes available to this user on the folder's volume
    const std::map<QString, QString>* alternates = nullptr;  // default: the built-in alternate table
  };

  // The tables and the verifier are the engine's.
  ModelDownloadManager(ModelInstallTables& tables, ModelFileVerifier& verifier, Options options);
  ModelDownloadManager(ModelInstallTables& tables, ModelFileVerifier& verifier)
      : ModelDownloadManager(tables, verifier, Options{}) {}
  ~ModelDownloadManager();
  ModelDownloadManager(const ModelDownloadManager&) = delete;
  ModelDownloadManager& operator=(const ModelDownloadManager&) = delete;

  // The version folder. A second install of the same folder while one runs shares its result.
  // Failures: ModelDownloadFailure (ModelStorageException for disk space), ModelDownloadCancelled,
  // and file-system errors of the lock, folders, renames and the pointer switch.
  QCoro::Task<QString> install(std::optional<common::CancelToken> cancel, LocalModelManifest manifest,
                               QString modelDir, ProgressCallback onProgress = {},
                               std::optional<QString> source = std::nullopt);
  // Removes the model folder; ModelInUseException while it is leased.
  QCoro::Task<void> uninstall(LocalModelManifest manifest, QString modelDir);
  // Each gate is asked with the model id before every uninstall, so that a holder of an idle lease
  // (a cached pipeline) gives it back first; false means the model is in use and the uninstall fails
  // with ModelInUseException.
  using UninstallGate = std::function<QCoro::Task<bool>(QString modelId)>;
  void addUninstallGate(UninstallGate gate) { uninstallGates_.push_back(std::move(gate)); }
  // ModelStateError "模型未安装：<id>" when the version folder does not exist.
  ModelLease acquireLease(const QString& versionDir, const QString& modelId);

 private:
  struct Install;
  QCoro::Task<QString> lockedInstall(common::CancelToken cancel, LocalModelManifest manifest, QString modelDir,
                                     ProgressCallback onProgress, std::optional<QString> source);
  QCoro::Task<void> downloadArtifact(Install& install, const ModelArtifact& artifact, const QString& partPath);
  QCoro::Task<void> fetchOnce(Install& install, const ModelArtifact& artifact, const QString& partPath,
                              const DownloadCandidate& candidate);
  // A `file:` source: the file is copied, then checked like a download.
  QCoro::Task<void> copyFromFolder(Install& install, const ModelArtifact& artifact, const QString& partPath,
                                   const QString& sourcePath);
  QCoro::Task<bool> matches(const QString& path, const ModelArtifact& artifact);
  int leaseCount(const QString& modelDir) const;

  ModelInstallTables& tables_;
  ModelFileVerifier& verifier_;
  Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::vector<UninstallGate> uninstallGates_;
};

// The key of a model folder in the install and lease tables: its absolute path.
QString modelFolderKey(const QString& modelDir);

}  // namespace app
