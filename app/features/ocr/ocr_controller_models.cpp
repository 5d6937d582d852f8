// The controller's model choice: stored preferences, local and cloud choices, model status.
#include <set>

#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/ocr/ocr_controller.h"

namespace app {

namespace {

const QString kModelKey = QStringLiteral("settings.ocrModel");
const QString kSourceKey = QStringLiteral("settings.ocrSource");
const QString kTierKey = QStringLiteral("settings.ocrCloudTier");
const QString kProviderKey = QStringLiteral("settings.ocrCloudProvider");
const QString kCloudModelKey = QStringLiteral("settings.ocrCloudModel");
const QString kAliasKey = QStringLiteral("settings.ocrCloudAlias");

std::optional<double> progressOf(std::optional<double> value) {
  if (!value) return std::nullopt;
  return std::clamp(*value, 0.0, 1.0);
}

QCoro::Task<std::optional<QString>> readText(Prefs* prefs, const QString& key) {
  QString name = key;
  std::optional<QString> value = co_await prefs->getString(std::move(name));
  co_return value;
}

// Each write is a task of its own, so the chain keeps their order.
QCoro::Task<void> writeText(Prefs* prefs, QString key, QString value) {
  QCoro::Task<bool> write = prefs->setString(std::move(key), std::move(value));
  co_await std::move(write);
}

QCoro::Task<void> removeKey(Prefs* prefs, QString key) {
  QCoro::Task<bool> removal = prefs->remove(std::move(key));
  co_await std::move(removal);
}

bool isCatalogPipeline(const QString& pipeline) { return OcrModelChoices::fromPipelineId(pipeline).has_value(); }

}  // namespace

QString OcrController::migrateModelId(const QString& stored) { return selectionId(OcrModelChoices::migrate(stored)); }

// --- Preference writes, one after the other ---

void OcrController::queueWrite(std::function<QCoro::Task<void>()> write) {
  if (!d_.prefs) return;
  preferenceWrites_.enqueue(std::move(write));
}

QCoro::Task<void> OcrController::preferenceWritesDone() {
  common::SerialQueue::Job marker = []() -> QCoro::Task<void> { co_return; };
  co_await preferenceWrites_.run(std::move(marker));
}

void OcrController::writeModelPreference(const QString& selection) {
  Prefs* prefs = d_.prefs;
  queueWrite([prefs, selection]() { return writeText(prefs, kModelKey, selection); });
}

void OcrController::writeLocalChoice(const QString& selection) {
  writeModelPreference(selection);
  Prefs* prefs = d_.prefs;
  queueWrite([prefs]() { return writeText(prefs, kSourceKey, QStringLiteral("local")); });
  for (const QString& key : {kTierKey, kProviderKey, kCloudModelKey, kAliasKey})
    queueWrite([prefs, key]() { return removeKey(prefs, key); });
}

QCoro::Task<void> OcrController::writeCloudChoice(CloudOcrModelOption option, OcrCloudTier tier) {
  if (!d_.prefs) co_return;
  Prefs* prefs = d_.prefs;
  const QString tierName = ocrCloudTierName(tier);
  const std::pair<QString, QString> writes[] = {{kSourceKey, QStringLiteral("cloud")},
                                                {kTierKey, tierName},
                                                {kProviderKey, option.providerId},
                                                {kCloudModelKey, option.cloudModelId},
                                                {kAliasKey, option.label}};
  for (const auto& [key, value] : writes) queueWrite([prefs, key, value]() { return writeText(prefs, key, value); });
  co_await preferenceWritesDone();
}

// --- Restoring the stored choice ---

QCoro::Task<void> OcrController::restoreStoredModel() {
  if (!d_.prefs) co_return;
  const auto alive = alive_;
  const std::optional<QString> stored = co_await readText(d_.prefs, kModelKey);
  if (!*alive || disposed_ || selectionGeneration_ != 0 || !stored) co_return;
  const QString migrated = migrateModelId(*stored);
  update({.modelId = migrated});
  if (migrated != *stored) writeModelPreference(migrated);
}

QCoro::Task<void> OcrController::restoreStoredCloudSelection() {
  if (!d_.prefs) co_return;
  const auto alive = alive_;
  Prefs* prefs = d_.prefs;
  const std::optional<QString> source = co_await readText(prefs, kSourceKey);
  if (!*alive || disposed_ || selectionGeneration_ != 0 || source != QStringLiteral("cloud")) co_return;
  const std::optional<QString> provider = co_await readText(prefs, kProviderKey);
  const std::optional<QString> model = co_await readText(prefs, kCloudModelKey);
  const std::optional<QString> tierName = co_await readText(prefs, kTierKey);
  const std::optional<QString> alias = co_await readText(prefs, kAliasKey);
  if (!*alive || disposed_ || selectionGeneration_ != 0) co_return;
  if (!provider || provider->isEmpty() || !model || model->isEmpty()) co_return;
  const OcrCloudTier tier = tierName ? ocrCloudTierFromName(*tierName).value_or(OcrCloudTier::intelligent)
                                     : OcrCloudTier::intelligent;
  const QString label = alias.value_or(*model);
  cloudOption_ = CloudOcrModelOption{*provider, QString(), *model, label, false};
  update({.source = OcrSource::cloud, .cloudTier = tier, .providerId = *provider, .modelAlias = label});
}

// --- Choices ---

void OcrController::selectModel(QString selection) {
  if (!OcrModelChoices::fromSelectionId(selection)) return;
  ++selectionGeneration_;
  replaceRequest();
  cloudOption_.reset();
  update({.source = OcrSource::local, .modelId = selection, .clearCompletedProvenance = true, .clearResultMetadata = true});
  writeLocalChoice(selection);
}

OcrState::Changes OcrController::restartingUnlessEdited(OcrState::Changes changes) const {
  if (state_.input && !state_.manuallyEdited) {
    changes.status = OcrStatus::recognizing;
    changes.recognizedText = QString();
    changes.editedText = QString();
  }
  return changes;
}

QCoro::Task<void> OcrController::selectModelAndRecognize(QString selection) {
  const std::optional<OcrModelChoice> choice = OcrModelChoices::fromSelectionId(selection);
  if (!choice) co_return;
  if (selection == state_.modelId && state_.source == OcrSource::local) co_return;
  ++selectionGeneration_;
  replaceRequest();
  cloudOption_.reset();
  OcrState::Changes changes{.source = OcrSource::local,
                            .modelId = selection,
                            .clearCloudTier = true,
                            .clearError = true,
                            .clearCompletedProvenance = true,
                            .clearResultMetadata = true};
  update(restartingUnlessEdited(std::move(changes)));
  writeLocalChoice(selection);
  const auto alive = alive_;
  co_await preferenceWritesDone();
  if (!*alive || disposed_ || !state_.input || state_.manuallyEdited) co_return;
  const auto installed = state_.pipelineInstalled.find(pipelineId(*choice));
  // Only a model known to be installed is run on a picker choice.
  if (installed != state_.pipelineInstalled.end() && installed->second) {
    QCoro::Task<void> next = recognize();
    co_await std::move(next);
  } else {
    update({.status = OcrStatus::modelMissing, .clearCompletedProvenance = true});
  }
}

QCoro::Task<void> OcrController::selectCloudModel(QString providerId, QString cloudModelId, QString label,
                                                  bool recognizeCurrent, OcrCloudTier tier) {
  if (state_.source == OcrSource::cloud && cloudOption_ && cloudOption_->providerId == providerId &&
      cloudOption_->cloudModelId == cloudModelId && state_.cloudTier == tier) {
    if (recognizeCurrent) {
      QCoro::Task<void> next = recognize();
      co_await std::move(next);
    }
    co_return;
  }
  cloudOption_ = CloudOcrModelOption{providerId, QString(), cloudModelId, label, false};
  ++selectionGeneration_;
  replaceRequest();
  OcrState::Changes changes{.source = OcrSource::cloud,
                            .cloudTier = tier,
                            .providerId = providerId,
                            .modelAlias = label,
                            .clearError = true,
                            .clearCompletedProvenance = true,
                            .clearResultMetadata = true};
  update(restartingUnlessEdited(std::move(changes)));
  const auto alive = alive_;
  QCoro::Task<void> writes = writeCloudChoice(*cloudOption_, tier);
  co_await std::move(writes);
  if (!*alive || disposed_ || !recognizeCurrent || !state_.input || state_.manuallyEdited) co_return;
  QCoro::Task<void> next = recognize();
  co_await std::move(next);
}

QCoro::Task<std::vector<CloudOcrModelOption>> OcrController::availableCloudModels() {
  if (!d_.cloud) co_return std::vector<CloudOcrModelOption>{};
  co_return co_await d_.cloud->availableModels();
}

// --- Model status ---

QCoro::Task<void> OcrController::refreshPipelines() {
  if (!d_.gateway) co_return;
  const auto alive = alive_;
  std::vector<OcrModelStatusEntry> entries;
  try {
    entries = co_await d_.gateway->models();
    if (!*alive) co_return;
    const bool named = std::any_of(entries.begin(), entries.end(),
                                   [](const OcrModelStatusEntry& e) { return e.pipelineId.has_value(); });
    if (!named) entries = co_await d_.gateway->pipelines();
  } catch (...) {
    co_return;  // the status stays as it was
  }
  if (!*alive) co_return;
  applyModelStatusSnapshot(entries);
}

void OcrController::applyModelStatusSnapshot(const std::vector<OcrModelStatusEntry>& entries) {
  std::map<QString, bool> installed;
  std::map<QString, QString> states;
  std::map<QString, double> progress;
  std::map<QString, std::int64_t> remaining;
  std::map<QString, std::optional<QString>> errors;
  for (const OcrModelStatusEntry& entry : entries) {
    const std::optional<QString> pipeline = entry.pipeline();
    if (!pipeline || !isCatalogPipeline(*pipeline)) continue;
    installed[*pipeline] = entry.installed.value_or(false);
    if (entry.downloadState) states[*pipeline] = *entry.downloadState;
    else states.erase(*pipeline);
    if (auto p = progressOf(entry.progress)) progress[*pipeline] = *p;
    else progress.erase(*pipeline);
    if (auto r = clampedOcrCount(entry.remainingSeconds)) remaining[*pipeline] = *r;
    else remaining.erase(*pipeline);
    errors[*pipeline] = entry.errorMessage;
  }
  QString modelId = state_.modelId;
  const QString current = OcrModelCatalog::pipelineIdFor(modelId);
  const auto was = state_.pipelineInstalled.find(current);
  const auto now = installed.find(current);
  const bool wasInstalled = was != state_.pipelineInstalled.end() && was->second;
  const bool isInstalled = now != installed.end() && now->second;
  if (wasInstalled && !isInstalled) {
    // The chosen model went away: fall back to the first installed one.
    std::optional<OcrModelChoice> found;
    for (OcrModelChoice choice : OcrModelCatalog::choices()) {
      const auto entry = installed.find(pipelineId(choice));
      if (entry != installed.end() && entry->second) {
        found = choice;
        break;
      }
    }
    const OcrModelChoice fallback = found.value_or(OcrModelChoices::migrate(modelId));
    const auto entry = installed.find(pipelineId(fallback));
    if (entry != installed.end() && entry->second) {
      modelId = selectionId(fallback);
      writeModelPreference(modelId);
    }
  }
  update({.modelId = modelId,
          .pipelineInstalled = installed,
          .modelDownloadStates = states,
          .modelProgress = progress,
          .modelRemainingSeconds = remaining,
          .modelErrors = errors});
}

void OcrController::applyModelStatusBroadcast(const OcrModelStatusEntry& change) {
  if (const std::optional<QString>& selection = change.selectionId) {
    if (OcrModelChoices::fromSelectionId(*selection)) {
      update({.modelId = *selection});
      writeModelPreference(*selection);
    }
  }
  const std::optional<QString>& pipeline = change.pipelineId;
  if (!pipeline || pipeline->isEmpty()) return;
  std::map<QString, bool> installed = state_.pipelineInstalled;
  std::map<QString, QString> states = state_.modelDownloadStates;
  std::map<QString, double> progress = state_.modelProgress;
  std::map<QString, std::int64_t> remaining = state_.modelRemainingSeconds;
  std::map<QString, std::optional<QString>> errors = state_.modelErrors;
  if (change.installed) installed[*pipeline] = *change.installed;
  if (change.downloadState) states[*pipeline] = *change.downloadState;
  if (auto p = progressOf(change.progress)) progress[*pipeline] = *p;
  if (auto r = clampedOcrCount(change.remainingSeconds)) remaining[*pipeline] = *r;
  errors[*pipeline] = change.errorMessage;
  update({.pipelineInstalled = installed,
          .modelDownloadStates = states,
          .modelProgress = progress,
          .modelRemainingSeconds = remaining,
          .modelErrors = errors});
}

}  // namespace app
