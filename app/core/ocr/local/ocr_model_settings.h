#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/foundation/values/ocr_status_change.h"
#include "common/cancel_token.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/lifetime.h"

namespace app {

class ModelDownloadManager;
class ModelRegistry;

// The main window's OCR model rows: one per built-in OCR model with its install status, download
// progress, remaining time and error. Installs, cancels and removes models through the download
// manager and sends every row change to the OCR tool windows. A call still open when the rows go
// touches nothing of them afterwards: it ends with StateError, a download in it without a row.
class OcrModelSettings {
 public:
  enum class Status { notInstalled, downloading, finalizing, uninstalling, installed, failed };
  using Broadcast = std::function<QCoro::Task<void>(OcrStatusChange change)>;

  struct Dependencies {
    ModelRegistry& registry;
    ModelDownloadManager& downloads;
    Broadcast broadcast;  // none: row changes stay in this window
    const common::Clock& clock = common::systemClock();
    // The models in row order; none: the built-in OCR pipelines' manifests.
    std::optional<std::vector<LocalModelManifest>> manifests = std::nullopt;
    // The download source handed to the manager ("auto", "intl", "cn").
    std::function<QCoro::Task<QString>()> downloadSource = {};
    // Told after every visible row change, before it is sent.
    std::function<void()> onChanged = {};
    // Told when a model ends installed (true) or removed (false), for the install-state cache.
    std::function<QCoro::Task<void>(LocalModelManifest manifest, bool installed)> onInstallChanged = {};
  };

  struct Row {
    QString id;
    Status status = Status::notInstalled;
    double progress = 0;
    int remainingSeconds = 0;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<bool> installedFlag;  // none: installed while installed or being removed
    bool installed() const {
      return installedFlag.value_or(status == Status::installed || status == Status::uninstalling);
    }
  };

  explicit OcrModelSettings(Dependencies dependencies);
  OcrModelSettings(const OcrModelSettings&) = delete;
  OcrModelSettings& operator=(const OcrModelSettings&) = delete;

  // Inspects every model's files (existence and size) and shows the results; sends nothing.
  // Answers the snapshots by model id; a model whose inspection failed has none.
  QCoro::Task<std::map<QString, ModelInstallSnapshot>> refresh();
  // Shows installed the rows whose cached version (model id -> version) is the manifest's, the
  // others not installed, before any file is inspected. Running downloads and removals keep theirs.
  void showCachedVersions(const std::map<QString, QString>& versions);
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<LocalModelManifest>& manifests() const { return manifests_; }
  // The rows in row order, after the first refresh.
  QCoro::Task<std::vector<Row>> snapshot();
  // Starts or joins the install of one model; an unknown id does nothing.
  QCoro::Task<void> install(QString modelId);
  // Cancels a running download and waits until its install has ended.
  QCoro::Task<void> cancel(QString modelId);
  // Fails "模型不存在，请刷新列表后重试。" for an unknown model and "模型下载尚未完成，暂时无法卸载。"
  // while it downloads; any other problem ends in the row.
  QCoro::Task<void> uninstall(QString modelId);
  // The removal a tool window asks for: as uninstall, and a model in use also fails with
  // ChannelError MODEL_IN_USE, so that the asking window learns why the model stays.
  QCoro::Task<void> uninstallForRequest(QString modelId);

  // The remaining seconds of a download at `progress` after `elapsedMs`.
  static int remainingSeconds(double progress, qint64 elapsedMs);

 private:
  struct Download {
    common::CancelToken cancel;
    qint64 startedMicros = 0;
  };

  // The first refresh, before any row changes, so that its inspection never hides them.
  QCoro::Task<void> ensureRefreshed();
  const LocalModelManifest* find(const QString& modelId) const;
  Row& row(const QString& modelId);
  OcrStatusChange changeOf(const Row& row) const;
  // Sets the row and sends it without waiting (downloads) or waiting for the delivery (removals).
  void update(Row next);
  QCoro::Task<void> updateAndWait(Row next);
  QCoro::Task<void> runInstall(LocalModelManifest manifest, Completion<bool> done);
  QCoro::Task<void> tellInstallChanged(const LocalModelManifest& manifest, bool installed);
  void changed() const {
    if (onChanged_) onChanged_();
  }
  void showProgress(const QString& modelId, double progress);

  ModelRegistry& registry_;
  ModelDownloadManager& downloads_;
  Broadcast broadcast_;
  const common::Clock& clock_;
  std::vector<LocalModelManifest> manifests_;
  std::function<QCoro::Task<QString>()> downloadSource_;
  std::function<void()> onChanged_;
  std::function<QCoro::Task<void>(LocalModelManifest, bool)> onInstallChanged_;
  std::vector<Row> rows_;
  std::map<QString, Download> running_;  // by model id, while its download runs
  std::map<QString, Completion<bool>> installs_;
  std::optional<Completion<bool>> firstRefresh_;
  common::Lifetime lifetime_;  // last: it ends first
};

const char* ocrModelStatusName(OcrModelSettings::Status status);

}  // namespace app
