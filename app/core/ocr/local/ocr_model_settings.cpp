#include "app/core/ocr/local/ocr_model_settings.h"

#include <cmath>
#include <stdexcept>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/ocr/local/ocr_pipeline_settings.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/storage/app_errors.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

std::vector<LocalModelManifest> builtInManifests() {
  std::vector<LocalModelManifest> manifests;
  for (const auto& [id, descriptor] : builtInOcrPipelines()) manifests.push_back(descriptor.manifestFactory());
  return manifests;
}

int completedPercent(double progress) { return std::clamp(static_cast<int>(std::lround(progress * 100)), 0, 100); }

// One line per status change of a row (not per progress step): the trace of what an install did.
void logStatusChange(const OcrModelSettings::Row& before, const OcrModelSettings::Row& after) {
  if (before.status == after.status) return;
  common::debugLog("models", QStringLiteral("%1: %2 -> %3 at %4%%5")
                                 .arg(after.id, QLatin1String(ocrModelStatusName(before.status)),
                                      QLatin1String(ocrModelStatusName(after.status)))
                                 .arg(completedPercent(after.progress))
                                 .arg(after.errorCode ? QStringLiteral(" (") + *after.errorCode + QLatin1Char(')') : QString()));
}

// Called after each wait: a call whose rows went ends here, before it reads anything of them.
void ensureOpen(const common::Lifetime::Guard& rows, const char* step) {
  if (!rows.alive()) throw StateError(QStringLiteral("model rows closed during %1").arg(QLatin1String(step)));
}

}  // namespace

const char* ocrModelStatusName(OcrModelSettings::Status status) {
  using Status = OcrModelSettings::Status;
  switch (status) {
    case Status::notInstalled: return "notInstalled";
    case Status::downloading: return "downloading";
    case Status::finalizing: return "finalizing";
    case Status::uninstalling: return "uninstalling";
    case Status::installed: return "installed";
    case Status::failed: return "failed";
  }
  return "notInstalled";
}

OcrModelSettings::OcrModelSettings(Dependencies dependencies)
    : registry_(dependencies.registry),
      downloads_(dependencies.downloads),
      broadcast_(std::move(dependencies.broadcast)),
      clock_(dependencies.clock),
      manifests_(dependencies.manifests ? std::move(*dependencies.manifests) : builtInManifests()),
      downloadSource_(std::move(dependencies.downloadSource)),
      onChanged_(std::move(dependencies.onChanged)),
      onInstallChanged_(std::move(dependencies.onInstallChanged)) {
  for (const LocalModelManifest& manifest : manifests_) rows_.push_back(Row{.id = manifest.id});
}

int OcrModelSettings::remainingSeconds(double progress, qint64 elapsedMs) {
  if (progress >= 0.99 || progress <= 0.02) return 0;
  return static_cast<int>(std::lround(static_cast<double>(elapsedMs) / 1000.0 * (1.0 - progress) / progress));
}

const LocalModelManifest* OcrModelSettings::find(const QString& modelId) const {
  for (const LocalModelManifest& manifest : manifests_)
    if (manifest.id == modelId) return &manifest;
  return nullptr;
}

OcrModelSettings::Row& OcrModelSettings::row(const QString& modelId) {
  for (Row& entry : rows_)
    if (entry.id == modelId) return entry;
  throw std::logic_error("no OCR model row " + modelId.toStdString());
}

QCoro::Task<std::map<QString, ModelInstallSnapshot>> OcrModelSettings::refresh() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const bool first = !firstRefresh_;
  if (first) firstRefresh_.emplace();
  std::map<QString, ModelInstallSnapshot> snapshots;
  for (const LocalModelManifest& manifest : manifests_) {
    ModelInstallSnapshot snapshot;
    try {
      QCoro::Task<ModelInstallSnapshot> inspecting = registry_.inspectFast(manifest);
      snapshot = co_await std::move(inspecting);
    } catch (const std::exception& e) {
      ensureOpen(alive, "a refresh");
      common::debugLog("ocr-models", QStringLiteral("inspection of %1 failed: %2").arg(manifest.id, QString::fromUtf8(e.what())));
      continue;
    }
    ensureOpen(alive, "a refresh");
    snapshots[manifest.id] = snapshot;
    Row& entry = row(manifest.id);
    // A running download or removal shows its own state until it ends.
    if (running_.contains(manifest.id) || entry.status == Status::uninstalling) continue;
    entry.errorCode.reset();
    entry.errorMessage.reset();
    entry.installedFlag.reset();
    if (snapshot.state == ModelInstallState::installed) {
      entry.status = Status::installed;
    } else if (snapshot.state == ModelInstallState::failed) {
      entry.status = Status::failed;
      entry.errorCode = QStringLiteral("modelStateInvalid");
      entry.errorMessage = QStringLiteral("文件校验失败，请重新下载。");
    } else {
      entry.status = Status::notInstalled;
    }
  }
  changed();
  if (first) firstRefresh_->complete(true);
  co_return snapshots;
}

void OcrModelSettings::showCachedVersions(const std::map<QString, QString>& versions) {
  for (const LocalModelManifest& manifest : manifests_) {
    Row& entry = row(manifest.id);
    if (running_.contains(manifest.id) || entry.status == Status::uninstalling) continue;
    const auto cached = versions.find(manifest.id);
    const bool installed = cached != versions.end() && cached->second == manifest.modelVersion;
    entry.status = installed ? Status::installed : Status::notInstalled;
    entry.installedFlag = installed;
    entry.errorCode.reset();
    entry.errorMessage.reset();
  }
  changed();
}

QCoro::Task<void> OcrModelSettings::tellInstallChanged(const LocalModelManifest& manifest, bool installed) {
  if (!onInstallChanged_) co_return;
  try {
    QCoro::Task<void> telling = onInstallChanged_(manifest, installed);
    co_await std::move(telling);
  } catch (const std::exception& e) {
    // Only the quick display of the next start depends on it; the files are what counts.
    common::debugLog("model-uninstall", QStringLiteral("install-state cache update failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> OcrModelSettings::ensureRefreshed() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  if (!firstRefresh_) co_await refresh();
  ensureOpen(alive, "the first refresh");
  if (!firstRefresh_->isOpen()) co_return;
  const Completion<bool> settled = *firstRefresh_;
  co_await settled.result();
}

QCoro::Task<std::vector<OcrModelSettings::Row>> OcrModelSettings::snapshot() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await ensureRefreshed();
  ensureOpen(alive, "a snapshot");
  std::vector<Row> rows = rows_;  // a copy: this compiler moves from a member named in co_return
  co_return rows;
}

OcrStatusChange OcrModelSettings::changeOf(const Row& entry) const {
  const Json state = encodeOcrModelRow(entry);
  OcrStatusChange change;
  change.pipelineId = entry.id;
  change.status = state["status"];
  change.downloadState = state["downloadState"];
  change.installed = state["installed"];
  change.progress = state["progress"];
  change.remainingSeconds = state["remainingSeconds"];
  change.errorCode = state["errorCode"];
  change.errorMessage = state["errorMessage"];
  change.models = encodeOcrModelRows(rows_);
  return change;
}

void OcrModelSettings::update(Row next) {
  Row& entry = row(next.id);
  logStatusChange(entry, next);
  entry = std::move(next);
  changed();
  if (!broadcast_) return;
  // A slow tool window never holds up a download.
  [](Broadcast send, OcrStatusChange change) -> QCoro::Task<void> {
    try {
      co_await send(std::move(change));
    } catch (const std::exception& e) {
      common::debugLog("ocr-models", QStringLiteral("status broadcast failed: ") + QString::fromUtf8(e.what()));
    }
  }(broadcast_, changeOf(entry));
}

QCoro::Task<void> OcrModelSettings::updateAndWait(Row next) {
  Row& entry = row(next.id);
  logStatusChange(entry, next);
  entry = std::move(next);
  changed();
  if (!broadcast_) co_return;
  OcrStatusChange change = changeOf(entry);
  co_await broadcast_(std::move(change));
}

QCoro::Task<void> OcrModelSettings::install(QString modelId) {
  const LocalModelManifest* manifest = find(modelId);
  if (!manifest) co_return;
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await ensureRefreshed();
  ensureOpen(alive, "an install");
  if (const auto running = installs_.find(modelId); running != installs_.end()) {
    const Completion<bool> joined = running->second;
    co_await joined.result();
    co_return;
  }
  Completion<bool> done;
  installs_.emplace(modelId, done);
  LocalModelManifest copy = *manifest;
  QCoro::Task<void> installing = runInstall(std::move(copy), done);
  co_await std::move(installing);
}

void OcrModelSettings::showProgress(const QString& modelId, double progress) {
  const auto download = running_.find(modelId);
  if (download == running_.end()) return;
  const Row& current = row(modelId);
  const qint64 elapsedMs = (clock_.monotonicMicros() - download->second.startedMicros) / 1000;
  Row next = current;
  next.status = progress >= 0.99 ? Status::finalizing : Status::downloading;
  next.progress = progress;
  next.remainingSeconds = remainingSeconds(progress, elapsedMs);
  // One send per visible change, not per received chunk.
  const bool visible = next.status != current.status || completedPercent(next.progress) != completedPercent(current.progress) ||
                       next.remainingSeconds != current.remainingSeconds;
  if (!visible) {
    row(modelId) = next;
    return;
  }
  update(std::move(next));
}

QCoro::Task<void> OcrModelSettings::runInstall(LocalModelManifest manifest, Completion<bool> done) {
  const QString id = manifest.id;
  const common::Lifetime::Guard alive = lifetime_.guard();
  running_[id] = Download{common::CancelToken(), clock_.monotonicMicros()};
  const common::CancelToken cancel = running_[id].cancel;
  update(Row{.id = id, .status = Status::downloading, .installedFlag = false});
  Row finished{.id = id, .status = Status::installed, .progress = 1.0, .installedFlag = true};
  try {
    std::optional<QString> source;
    if (downloadSource_) source = co_await downloadSource_();
    ensureOpen(alive, "an install");
    const QString folder = registry_.modelDir(id);
    // Named first: a lambda or copy inside the awaited call is destroyed twice by GCC 12.
    ModelDownloadManager::ProgressCallback onProgress = [this, alive, id](double p) {
      if (alive.alive()) showProgress(id, p);
    };
    QCoro::Task<QString> installing = downloads_.install(cancel, manifest, folder, std::move(onProgress), source);
    co_await std::move(installing);
    ensureOpen(alive, "an install");
    QCoro::Task<ModelInstallSnapshot> inspecting = registry_.inspectFast(manifest);
    const ModelInstallSnapshot snapshot = co_await std::move(inspecting);
    ensureOpen(alive, "an install");
    if (snapshot.state != ModelInstallState::installed) {
      finished.status = Status::failed;
      finished.errorCode = QStringLiteral("modelStateInvalid");
      finished.errorMessage = QStringLiteral("文件校验失败，请重新下载。");
      finished.installedFlag = false;
    }
  } catch (const ModelDownloadFailure& failure) {
    finished = Row{.id = id, .status = Status::failed, .errorCode = failure.code(), .errorMessage = failure.message()};
  } catch (const ModelDownloadCancelled&) {
    finished = Row{.id = id};
  } catch (const std::exception& e) {
    common::debugLog("ocr-models", QStringLiteral("install of %1 failed: %2").arg(id, QString::fromUtf8(e.what())));
    finished = Row{.id = id,
                   .status = Status::failed,
                   .errorCode = QStringLiteral("downloadFailed"),
                   .errorMessage = QStringLiteral("模型下载失败，请重试。")};
  }
  if (!alive.alive()) {
    done.complete(true);
    co_return;
  }
  running_.erase(id);
  const bool installed = finished.status == Status::installed;
  update(std::move(finished));
  if (installed) co_await tellInstallChanged(manifest, true);
  if (!alive.alive()) {
    done.complete(true);
    co_return;
  }
  if (const auto entry = installs_.find(id); entry != installs_.end() && entry->second.sameAs(done)) installs_.erase(entry);
  done.complete(true);
}

QCoro::Task<void> OcrModelSettings::cancel(QString modelId) {
  if (const auto download = running_.find(modelId); download != running_.end())
    download->second.cancel.cancel(QStringLiteral("cancelled by the user"));
  const auto running = installs_.find(modelId);
  if (running == installs_.end()) co_return;
  const Completion<bool> done = running->second;
  co_await done.result();
}

QCoro::Task<void> OcrModelSettings::uninstall(QString modelId) {
  const LocalModelManifest* found = find(modelId);
  if (!found) throw std::runtime_error("模型不存在，请刷新列表后重试。");
  if (running_.contains(modelId)) throw std::runtime_error("模型下载尚未完成，暂时无法卸载。");
  const LocalModelManifest manifest = *found;
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await ensureRefreshed();
  ensureOpen(alive, "a removal");
  Row removing{.id = modelId, .status = Status::uninstalling, .installedFlag = true};
  QCoro::Task<void> showing = updateAndWait(std::move(removing));
  co_await std::move(showing);
  ensureOpen(alive, "a removal");
  Row finished{.id = modelId, .installedFlag = false};
  try {
    const QString folder = registry_.modelDir(modelId);
    QCoro::Task<void> removal = downloads_.uninstall(manifest, folder);
    co_await std::move(removal);
  } catch (const ModelInUseException&) {
    finished = Row{.id = modelId,
                   .status = Status::failed,
                   .errorCode = QStringLiteral("modelInUse"),
                   .errorMessage = QStringLiteral("模型正在使用中，暂时无法卸载。"),
                   .installedFlag = true};
  } catch (const std::exception& e) {
    common::debugLog("model-uninstall", QStringLiteral("failed for %1: %2").arg(modelId, QString::fromUtf8(e.what())));
    finished = Row{.id = modelId,
                   .status = Status::failed,
                   .errorCode = QStringLiteral("uninstallFailed"),
                   .errorMessage = QStringLiteral("模型卸载失败，请重试。"),
                   .installedFlag = true};
  }
  ensureOpen(alive, "a removal");
  const bool removed = finished.status == Status::notInstalled;
  co_await updateAndWait(std::move(finished));
  ensureOpen(alive, "a removal");
  if (removed) co_await tellInstallChanged(manifest, false);
}

QCoro::Task<void> OcrModelSettings::uninstallForRequest(QString modelId) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  QCoro::Task<void> removing = uninstall(modelId);
  co_await std::move(removing);
  ensureOpen(alive, "a removal");
  const Row& entry = row(modelId);
  if (entry.status == Status::failed && entry.errorCode == QStringLiteral("modelInUse"))
    throw ChannelError(ModelInUseException::code(), entry.errorMessage.value_or(QString()));
}

}  // namespace app
