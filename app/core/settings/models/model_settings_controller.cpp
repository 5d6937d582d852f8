#include "app/core/settings/models/model_settings_controller.h"

#include <array>
#include <vector>

#include <QFileInfo>
#include <QPointer>

#include "app/core/history/semantic/search_model_manifests.h"
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/models/registry/model_install_eligibility.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/models/roots/model_root_migration_manager.h"
#include "app/core/ocr/local/ocr_model_manifests.h"
#include "app/core/ocr/local/ocr_model_metadata.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/translation/catalog/translation_model_presentation.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {
namespace {

constexpr std::array<ModelGroup, 3> kGroups{ModelGroup::ocr, ModelGroup::search, ModelGroup::translation};

const QString kSemanticMeta = QStringLiteral("multilingual-e5-small int8 · 约 118 MB · Apache-2.0");

QString ocrCardMeta(const LocalModelManifest& manifest) { return OcrModelMetadata::fromManifest(manifest).uiCardMeta(); }

// An extra model keeps the title its manifest gives.
QString translationTitle(const QString& modelId) {
  for (const ExtraModel& extra : extraModels())
    if (extra.manifest.id == modelId) return extra.title;
  return TranslationModelPresentation::forModelId(modelId).title;
}

std::vector<std::pair<LocalModelManifest, const char*>> builtInOcrModels() {
  return {{ocrPpOcrV6Small(), "OCR 标准识别模型"},
          {ocrPpOcrV5Server(), "OCR 中文增强模型"},
          {ocrPpOcrV6Medium(), "OCR 高精识别模型"}};
}

ModelStatus statusOf(OcrModelSettings::Status status) {
  using S = OcrModelSettings::Status;
  switch (status) {
    case S::notInstalled: return ModelStatus::notInstalled;
    case S::downloading: return ModelStatus::downloading;
    case S::finalizing: return ModelStatus::finalizing;
    case S::uninstalling: return ModelStatus::uninstalling;
    case S::installed: return ModelStatus::installed;
    case S::failed: return ModelStatus::failed;
  }
  return ModelStatus::notInstalled;
}

}  // namespace

ModelSettingsController::ModelSettingsController(Dependencies d, QObject* parent)
    : QObject(parent),
      registry_(d.registry),
      downloads_(d.downloads),
      clock_(d.clock),
      prefs_(std::move(d.prefs)),
      applicationSupportDirectory_(std::move(d.applicationSupportDirectory)),
      resumeRootMigration_(std::move(d.resumeRootMigration)) {
  if (d.manifests.empty()) {
    for (auto& [manifest, title] : builtInOcrModels()) {
      const QString meta = ocrCardMeta(manifest);
      descriptors_.push_back({std::move(manifest), QString::fromUtf8(title), meta, ModelIcon::documentScanner, ModelGroup::ocr});
    }
    for (const ExtraModel& extra : extraModels()) {
      if (extra.group == ExtraModel::Group::ocr)
        descriptors_.push_back({extra.manifest, extra.title, ocrCardMeta(extra.manifest), ModelIcon::documentScanner, ModelGroup::ocr});
    }
    descriptors_.push_back({semanticMultilingualE5Small(), QStringLiteral("语义搜索模型"), kSemanticMeta, ModelIcon::sparkle,
                            ModelGroup::search});
    for (const ExtraModel& extra : extraModels()) {
      if (extra.group == ExtraModel::Group::search)
        descriptors_.push_back({extra.manifest, extra.title, extra.manifest.modelVersion, ModelIcon::sparkle, ModelGroup::search});
    }
    for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates())
      descriptors_.push_back({translationManifest(spec), translationTitle(spec.modelId()),
                              TranslationModelPresentation::metaFor(spec), ModelIcon::translate, ModelGroup::translation});
  } else {
    for (LocalModelManifest& manifest : d.manifests) {
      const QString id = manifest.id;
      if (const auto spec = TranslationModelCatalog::specForModelId(id)) {
        descriptors_.push_back({std::move(manifest), translationTitle(id), TranslationModelPresentation::metaFor(*spec),
                                ModelIcon::translate, ModelGroup::translation});
      } else if (manifest.capabilities.contains(QStringLiteral("ocr"))) {
        const QString meta = ocrCardMeta(manifest);
        descriptors_.push_back({std::move(manifest), id, meta, ModelIcon::documentScanner, ModelGroup::ocr});
      } else {
        const ModelGroup group =
            manifest.capabilities.contains(QStringLiteral("semantic-search")) ? ModelGroup::search : ModelGroup::translation;
        const QString version = manifest.modelVersion;
        descriptors_.push_back({std::move(manifest), id, version, ModelIcon::sparkle, group});
      }
    }
  }
  ocrRows_ = std::make_unique<OcrModelSettings>(groupDependencies(ModelGroup::ocr, std::move(d.ocrBroadcast)));
  searchRows_ = std::make_unique<OcrModelSettings>(groupDependencies(ModelGroup::search, {}));
  translationRows_ =
      std::make_unique<OcrModelSettings>(groupDependencies(ModelGroup::translation, std::move(d.translationBroadcast)));
  rebuildRows();
}

ModelSettingsController::~ModelSettingsController() = default;

OcrModelSettings::Dependencies ModelSettingsController::groupDependencies(ModelGroup group,
                                                                         OcrModelSettings::Broadcast broadcast) {
  std::vector<LocalModelManifest> manifests;
  for (const Descriptor& descriptor : descriptors_)
    if (descriptor.group == group) manifests.push_back(descriptor.manifest);
  return {.registry = registry_,
          .downloads = downloads_,
          .broadcast = std::move(broadcast),
          .clock = clock_,
          .manifests = std::move(manifests),
          .downloadSource = [this]() -> QCoro::Task<QString> { co_return modelDownloadSourceValue(state_.downloadSource); },
          .onChanged = [this] { publish(); },
          .onInstallChanged = [this](LocalModelManifest manifest, bool installed) {
            return cacheInstallChange(std::move(manifest), installed);
          }};
}

OcrModelSettings& ModelSettingsController::rows(ModelGroup group) {
  switch (group) {
    case ModelGroup::ocr: return *ocrRows_;
    case ModelGroup::search: return *searchRows_;
    case ModelGroup::translation: return *translationRows_;
  }
  return *ocrRows_;
}

void ModelSettingsController::rebuildRows() {
  for (ModelGroup group : kGroups) {
    std::vector<ModelItem> items;
    for (const Descriptor& descriptor : descriptors_) {
      if (descriptor.group != group) continue;
      ModelItem item{.id = descriptor.manifest.id, .name = descriptor.title, .meta = descriptor.meta, .icon = descriptor.icon,
                     .installable = isInstallable(descriptor.manifest)};
      for (const OcrModelSettings::Row& row : rows(group).rows()) {
        if (row.id != item.id) continue;
        item.status = statusOf(row.status);
        item.progress = row.progress;
        item.remainingSeconds = row.remainingSeconds;
        item.errorCode = row.errorCode;
        item.errorMessage = row.errorMessage;
        item.installed = row.installedFlag;
      }
      items.push_back(std::move(item));
    }
    switch (group) {
      case ModelGroup::ocr: state_.ocrModels = std::move(items); break;
      case ModelGroup::search: state_.searchModels = std::move(items); break;
      case ModelGroup::translation: state_.translationModels = std::move(items); break;
    }
  }
}

void ModelSettingsController::publish() {
  rebuildRows();
  emit stateChanged(state_);
}

QString ModelSettingsController::rootPath() const { return QFileInfo(registry_.root()).absoluteFilePath(); }

QCoro::Task<void> ModelSettingsController::initialRefresh() {
  if (!firstRefresh_) {
    firstRefresh_.emplace();
    const Completion<bool> done = *firstRefresh_;
    co_await refreshAll();
    done.complete(true);
    co_return;
  }
  const Completion<bool> running = *firstRefresh_;
  co_await running.result();
}

QCoro::Task<void> ModelSettingsController::refreshAll() {
  QPointer<ModelSettingsController> self(this);
  QString sourceKey = QString::fromLatin1(kModelDownloadSourceKey);
  const std::optional<QString> source = co_await prefs_.getString(std::move(sourceKey));
  if (!self) co_return;
  if (source) state_.downloadSource = parseModelDownloadSource(source);
  QString profileKey = QStringLiteral("translation.qualityProfile");
  const std::optional<QString> profile = co_await prefs_.getString(std::move(profileKey));
  if (!self) co_return;
  state_.translationProfile = TranslationModelCatalog::parseProfile(profile);
  publish();
  try {
    QString pendingKey = QString::fromLatin1(kModelsPendingRootPathKey);
    const std::optional<QString> storedPending = co_await prefs_.getString(std::move(pendingKey));
    const QString pending = storedPending.value_or(QString()).trimmed();
    if (!self) co_return;
    QCoro::Task<ModelRootMigrationStatusSnapshot> reading =
        readModelRootMigrationStatus(prefs_.store(), applicationSupportDirectory_);
    const ModelRootMigrationStatusSnapshot migration = co_await std::move(reading);
    if (!self) co_return;
    state_.modelsRootPath = rootPath();
    if (!pending.isEmpty()) state_.pendingModelsRootPath = pending;
    state_.modelsRootChangePending = !pending.isEmpty();
    state_.modelsRootMigrationStatus = migration.status;
    state_.modelsRootMigrationProgress = migration.progress;
    publish();
    co_await refreshInstallStates();
    if (!self) co_return;
    state_.refreshFailure.reset();
  } catch (...) {
    const QString text = common::exceptionText(std::current_exception());
    common::debugLog("models", QStringLiteral("refresh failed: ") + text);
    if (!self) co_return;
    state_.refreshFailure = text;
  }
  publish();
}

QCoro::Task<void> ModelSettingsController::refreshInstallStates() {
  QPointer<ModelSettingsController> self(this);
  const QString root = rootPath();
  QCoro::Task<bool> loading = cache_.load(root);
  const bool trusted = co_await std::move(loading);
  if (!self) co_return;
  state_.installStateCacheUnreadable = cache_.unreadable();
  if (trusted)
    for (ModelGroup group : kGroups)
      rows(group).showCachedVersions(cache_.versions());
  // The groups inspect their folders side by side; each task runs from its start.
  std::vector<QCoro::Task<std::map<QString, ModelInstallSnapshot>>> inspections;
  for (ModelGroup group : kGroups) inspections.push_back(rows(group).refresh());
  std::map<QString, QString> installed;
  for (auto& inspection : inspections) {
    const std::map<QString, ModelInstallSnapshot> snapshots = co_await std::move(inspection);
    if (!self) co_return;
    for (const auto& [id, snapshot] : snapshots)
      if (snapshot.state == ModelInstallState::installed && snapshot.version && !snapshot.version->isEmpty())
        installed[id] = *snapshot.version;
  }
  QCoro::Task<void> saving = cache_.replace(root, std::move(installed));
  co_await std::move(saving);
}

QCoro::Task<void> ModelSettingsController::cacheInstallChange(LocalModelManifest manifest, bool installed) {
  QString root = rootPath();
  std::optional<QString> version;
  if (installed) version = manifest.modelVersion;
  QCoro::Task<void> saving = cache_.set(std::move(root), manifest.id, std::move(version));
  co_await std::move(saving);
}

QCoro::Task<void> ModelSettingsController::install(ModelGroup group, QString modelId) {
  co_await rows(group).install(std::move(modelId));
}

QCoro::Task<void> ModelSettingsController::cancel(QString modelId) {
  QPointer<ModelSettingsController> self(this);
  for (ModelGroup group : kGroups) {
    QCoro::Task<void> cancelling = rows(group).cancel(modelId);
    co_await std::move(cancelling);
    if (!self) co_return;
  }
}

QCoro::Task<void> ModelSettingsController::uninstall(ModelGroup group, QString modelId) {
  co_await rows(group).uninstall(std::move(modelId));
}

void ModelSettingsController::setDownloadSource(ModelDownloadSource source) {
  state_.downloadSource = source;
  publish();
  // Not awaited: a failed write is logged by the store, and the choice holds for this run.
  prefs_.setString(QString::fromLatin1(kModelDownloadSourceKey), modelDownloadSourceValue(source));
}

void ModelSettingsController::selectTranslationProfile(TranslationQualityProfile profile) {
  state_.translationProfile = profile;
  publish();
}

void ModelSettingsController::applyRootChange(std::optional<QString> pending, ModelRootMigrationStatus status) {
  state_.modelsRootPath = rootPath();
  state_.modelsRootChangePending = pending.has_value();
  state_.pendingModelsRootPath = std::move(pending);
  state_.modelsRootMigrationStatus = status;
  state_.modelsRootMigrationProgress.reset();
  publish();
}

QCoro::Task<bool> ModelSettingsController::setModelsRootPath(QString path) {
  QPointer<ModelSettingsController> self(this);
  if (modelRootEnvironmentOverride())
    throw StateError(QStringLiteral("模型保存位置由 TOLVANE_MODELS_ROOT 环境配置接管"));
  const QString chosen = DirectoryAccessValidator().validateExisting(path);
  const QString current = rootPath();
  if (samePath(chosen, current)) {
    QString rootKey = QString::fromLatin1(kModelsRootPathKey);
    QCoro::Task<void> writing = prefs_.setStringChecked(std::move(rootKey), chosen);
    co_await std::move(writing);
    QString pendingKey = QString::fromLatin1(kModelsPendingRootPathKey);
    co_await prefs_.removeChecked(std::move(pendingKey));
    if (self) applyRootChange(std::nullopt, ModelRootMigrationStatus::idle);
    co_return true;
  }
  QCoro::Task<void> dryRun = ModelRootMigrationManager::validatePaths(current, chosen);
  co_await std::move(dryRun);
  QString pendingKey = QString::fromLatin1(kModelsPendingRootPathKey);
  QCoro::Task<void> writing = prefs_.setStringChecked(std::move(pendingKey), chosen);
  co_await std::move(writing);
  if (self) applyRootChange(chosen, ModelRootMigrationStatus::pending);
  co_return true;
}

QCoro::Task<void> ModelSettingsController::cancelModelsRootMigration() {
  QPointer<ModelSettingsController> self(this);
  QString pendingKey = QString::fromLatin1(kModelsPendingRootPathKey);
  co_await prefs_.removeChecked(std::move(pendingKey));
  if (self) applyRootChange(std::nullopt, ModelRootMigrationStatus::idle);
}

QCoro::Task<void> ModelSettingsController::retryModelsRootMigration() {
  QPointer<ModelSettingsController> self(this);
  switch (state_.modelsRootMigrationStatus) {
    case ModelRootMigrationStatus::failed: {
      const QString pending = state_.pendingModelsRootPath.value_or(QString());
      if (pending.isEmpty()) co_return;
      QString pendingKey = QString::fromLatin1(kModelsPendingRootPathKey);
      QCoro::Task<void> writing = prefs_.setStringChecked(std::move(pendingKey), pending);
      co_await std::move(writing);
      if (self) applyRootChange(pending, ModelRootMigrationStatus::pending);
      co_return;
    }
    case ModelRootMigrationStatus::cleanupPending:
      if (resumeRootMigration_) co_await resumeRootMigration_();
      if (self) co_await refreshAll();
      co_return;
    default: co_return;
  }
}

}  // namespace app
