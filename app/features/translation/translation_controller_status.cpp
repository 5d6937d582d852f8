// Model status: the pulled snapshot with its adjustments, pushed updates and local marks.
#include "app/core/translation/cloud/cloud_translation_language_catalog.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/translation/translation_controller.h"

namespace app {

namespace {

bool settled(const QString& downloadState) {
  return downloadState == QLatin1String("downloading") || downloadState == QLatin1String("installed") ||
         downloadState == QLatin1String("notInstalled");
}

QString pairKey(const TranslationPairStatus& status) { return status.pair.sourceLabel + QLatin1Char('-') + status.pair.targetLabel; }

}  // namespace

QCoro::Task<void> TranslationController::refreshStatus() {
  if (!alive()) co_return;
  statusRefreshRequested_ = true;
  if (!statusRefresh_) {
    const Completion<bool> done;
    statusRefresh_ = done;
    detach([](TranslationController* self, Completion<bool> finished) -> QCoro::Task<void> {
      const auto alive = self->alive_;
      co_await self->runStatusRefresh();
      if (*alive) self->statusRefresh_.reset();
      finished.complete(true);
    }(this, done));
  }
  const Completion<bool> running = *statusRefresh_;
  co_await running.result();
}

QCoro::Task<void> TranslationController::runStatusRefresh() {
  TranslationGatewayApi* gateway = d_.gateway;
  if (!gateway) co_return;
  const auto alive = alive_;
  while (*alive && statusRefreshRequested_) {
    statusRefreshRequested_ = false;
    const int refreshGeneration = ++statusRefreshGeneration_;
    const int selectionGeneration = selectionGeneration_;
    const TranslationQualityProfile profile = state_.profile;
    const QString profileName = translationProfileName(profile);
    std::vector<TranslationModelStatusEntry> models;
    std::vector<TranslationPairStatus> pairs;
    std::vector<TranslationProfileStatus> profiles;
    try {
      // Started together, awaited in turn.
      QCoro::Task<std::vector<TranslationModelStatusEntry>> modelsTask = gateway->models();
      QCoro::Task<std::vector<TranslationPairStatus>> pairsTask = gateway->pairsForProfile(profile);
      QCoro::Task<std::vector<TranslationProfileStatus>> profilesTask = gateway->profiles();
      models = co_await std::move(modelsTask);
      pairs = co_await std::move(pairsTask);
      profiles = co_await std::move(profilesTask);
    } catch (const std::exception&) {
      continue;  // no change; another pass only when one was asked for
    }
    if (!*alive) co_return;
    if (refreshGeneration == statusRefreshGeneration_ && selectionGeneration == selectionGeneration_ &&
        profileName == translationProfileName(state_.profile))
      co_await applyStatusSnapshot(std::move(models), std::move(pairs), std::move(profiles), selectionGeneration,
                                   profileName, refreshGeneration);
    else
      statusRefreshRequested_ = true;
  }
}

QCoro::Task<void> TranslationController::applyStatusSnapshot(std::vector<TranslationModelStatusEntry> models,
                                                             std::vector<TranslationPairStatus> pairs,
                                                             std::vector<TranslationProfileStatus> profiles,
                                                             int selectionGeneration, QString profileName,
                                                             int refreshGeneration) {
  const auto alive = alive_;
  std::map<QString, TranslationModelState> states;
  std::vector<QString> order;
  for (const TranslationModelStatusEntry& entry : models) {
    const std::optional<QString>& id = entry.modelId;
    if (!id || !TranslationModelCatalog::specForModelId(*id)) continue;
    TranslationModelState m;
    m.modelId = *id;
    m.installed = entry.installed.value_or(false);
    m.downloadState = entry.downloadState.value_or(QStringLiteral("notInstalled"));
    m.progress = entry.progress.value_or(0.0);
    m.remainingSeconds = static_cast<std::int64_t>(entry.remainingSeconds.value_or(0.0));
    m.errorCode = entry.errorCode;
    m.errorMessage = entry.errorMessage;
    if (!states.count(*id)) order.push_back(*id);
    states[*id] = m;
  }
  QSet<QString> installedPairs, supportedPairs;
  for (const TranslationPairStatus& pair : pairs) {
    if (pair.installed) installedPairs.insert(pairKey(pair));
    if (pair.available) supportedPairs.insert(pairKey(pair));
  }
  std::set<TranslationQualityProfile> installedProfiles;
  for (const TranslationProfileStatus& entry : profiles)
    if (entry.installed) installedProfiles.insert(entry.profile);

  QString sourceLabel = state_.sourceLanguage;
  bool sourceReset = false;
  TranslationQualityProfile profile = state_.profile;
  if (!state_.modelStates.empty()) {
    installedProfiles.clear();
    for (const auto& [id, m] : states)
      if (m.installed)
        if (const auto spec = TranslationModelCatalog::specForModelId(id)) installedProfiles.insert(spec->profile());
  } else {
    if (!profiles.empty() && !installedProfiles.count(profile))
      profile = installedProfiles.count(TranslationQualityProfile::regular)        ? TranslationQualityProfile::regular
                : installedProfiles.count(TranslationQualityProfile::professional) ? TranslationQualityProfile::professional
                                                                                  : TranslationQualityProfile::regular;
    if (sourceLabel != QString::fromUtf8(kTranslationAutoSource) &&
        std::none_of(installedPairs.begin(), installedPairs.end(),
                     [&](const QString& key) { return key.startsWith(sourceLabel + QLatin1Char('-')); })) {
      sourceLabel = QString::fromUtf8(kTranslationAutoSource);
      sourceReset = true;
    }
  }
  const bool moved = sourceReset || profile != state_.profile;
  if (moved) {
    co_await cancelActiveTranslation();
    if (!*alive) co_return;
    supersede();
  }
  if (!*alive) co_return;
  if (refreshGeneration != statusRefreshGeneration_ || selectionGeneration != selectionGeneration_ ||
      profileName != translationProfileName(state_.profile)) {
    statusRefreshRequested_ = true;
    co_return;
  }

  const QString previous = state_.selectedModelId;
  QString chosen = previous;
  const auto selectedSpec = TranslationModelCatalog::specForModelId(previous);
  const auto selectedState = states.find(previous);
  const bool keep = selectedSpec && selectedSpec->profile() == profile && selectedState != states.end() &&
                    selectedState->second.installed;
  if (!keep) {
    std::optional<QString> first;
    for (const QString& id : order) {
      const auto spec = TranslationModelCatalog::specForModelId(id);
      if (!states[id].installed || !spec || spec->profile() != profile) continue;
      if (id == defaultTranslationModelId(profile)) {
        first = id;
        break;
      }
      if (!first) first = id;
    }
    if (first) chosen = *first;
  }
  TranslationState::Changes c{.sourceLanguage = sourceLabel,
                              .profile = profile,
                              .selectedModelId = chosen,
                              .modelStates = states,
                              .installedPairs = installedPairs,
                              .supportedPairs = supportedPairs,
                              .pairsLoaded = true,
                              .installedProfiles = installedProfiles,
                              .clearSourceLanguageCode = sourceReset,
                              .clearProvenance = moved};
  if (state_.isCloud() && state_.cloudProviderId && state_.cloudModelId)
    c.currentCapabilities = std::make_shared<const TranslationModelCapabilities>(
        CloudTranslationLanguageCatalog::forModel(*state_.cloudModelId, *state_.cloudProviderId));
  else if (const auto spec = TranslationModelCatalog::specForModelId(chosen))
    c.currentCapabilities = std::make_shared<const TranslationModelCapabilities>(spec->capabilities());
  update(c);
  if (chosen != previous)
    if (const auto spec = TranslationModelCatalog::specForModelId(chosen)) persistSelectedModel(spec->profile(), chosen);
}

void TranslationController::mergeModelStatus(std::map<QString, TranslationModelState>& states,
                                             const TranslationModelStatusEntry& entry) const {
  const std::optional<QString> id = entry.modelId ? entry.modelId : entry.id;
  if (!id || !TranslationModelCatalog::specForModelId(*id)) return;
  const auto found = states.find(*id);
  const std::optional<TranslationModelState> before =
      found == states.end() ? std::nullopt : std::optional<TranslationModelState>(found->second);
  TranslationModelState m;
  m.modelId = *id;
  m.downloadState = entry.downloadState.value_or(before ? before->downloadState : QStringLiteral("notInstalled"));
  m.installed = entry.installed.value_or(before && before->installed);
  m.progress = entry.progress.value_or(before ? before->progress : 0.0);
  m.remainingSeconds = entry.remainingSeconds ? static_cast<std::int64_t>(*entry.remainingSeconds)
                                              : (before ? before->remainingSeconds : 0);
  if (!settled(m.downloadState)) {
    m.errorCode = entry.errorCode ? entry.errorCode : (before ? before->errorCode : std::nullopt);
    m.errorMessage = entry.errorMessage ? entry.errorMessage : (before ? before->errorMessage : std::nullopt);
  }
  states[*id] = m;
}

void TranslationController::applyModelStatusSnapshot(const std::vector<TranslationModelStatusEntry>& entries) {
  std::map<QString, TranslationModelState> states = state_.modelStates;
  for (const TranslationModelStatusEntry& entry : entries) mergeModelStatus(states, entry);
  update({.modelStates = std::move(states)});
}

void TranslationController::applyModelStatusBroadcast(const TranslationModelStatusEntry& entry) {
  applyModelStatusSnapshot({entry});
}

void TranslationController::markModelDownloadRequested(const QString& modelId) {
  applyModelStatusBroadcast({.modelId = modelId,
                             .installed = false,
                             .downloadState = QStringLiteral("downloading"),
                             .progress = 0,
                             .remainingSeconds = 0});
}

void TranslationController::markModelDownloadFailed(const QString& modelId, const QString& message) {
  applyModelStatusBroadcast({.modelId = modelId,
                             .installed = false,
                             .downloadState = QStringLiteral("failed"),
                             .errorCode = QStringLiteral("downloadRequestFailed"),
                             .errorMessage = message});
}

}  // namespace app
