#include "app/core/history/history_service.h"

#include <algorithm>
#include <functional>
#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/history/ai_chat_store.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_operation_recovery.h"
#include "app/core/history/history_search_engine.h"
#include "app/core/history/history_semantic_index.h"
#include "app/core/foundation/storage/app_data_migration.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/history/history_record_messages.h"
#include "common/log.h"
#include "common/private_path.h"
#include "common/uuid.h"

namespace app {

using common::Json;

HistoryService::HistoryService(HistoryServiceConfig config)
    : config_(std::move(config)),
      inputRule_(config_.inputRule ? config_.inputRule : std::make_shared<InputFileRule>()) {
  // One worker: the connection and the files are touched by one thread at a time, in request order.
  pool_.setMaxThreadCount(1);
  pool_.setExpiryTimeout(-1);
}

HistoryService::~HistoryService() {
  dispose();
  pool_.waitForDone();
}

void HistoryService::step(const char* name) const {
  if (config_.checkpoint) config_.checkpoint(name);
}

void HistoryService::enqueueForIndex(const QString& recordId) {
  if (searchEngine_) searchEngine_->enqueueRecord(recordId);
}

QCoro::Task<void> HistoryService::ensureReady() {
  if (ready_) co_return;
  co_await initialize();
}

QCoro::Task<void> HistoryService::initialize(std::optional<QString> modelsRoot) {
  if (ready_) co_return;
  // Calls that arrive while a start runs wait for it instead of starting a second one.
  co_await detail::runQueued(startQueue_, std::bind_front(&HistoryService::initializeOnce, this, modelsRoot));
}

QCoro::Task<void> HistoryService::initializeOnce(std::optional<QString> modelsRoot) {
  if (ready_) co_return;
  std::optional<QString> configuredRoot;
  if (!assetStore_ && config_.prefs) {
    configuredRoot = co_await config_.prefs->getString(QStringLiteral("history.rootPath"));
    // A blank setting would make the working folder the asset root.
    if (configuredRoot && configuredRoot->trimmed().isEmpty()) configuredRoot.reset();
  }
  co_await offThread(pool_, std::bind_front(&HistoryService::initializeBlocking, this, configuredRoot));
  if (!searchEngine_) {
    makeSemanticParts(modelsRoot);
    prepareSemanticModel(semanticIndexer_, searchEngine_);  // not awaited: the model may take long
  }
  setAsideOperations_ = co_await offThread(pool_, [this] {
    return HistoryOperationRecovery(*database_, *assetStore_).recover();
  });
  ready_ = true;
}

void HistoryService::initializeBlocking(std::optional<QString> configuredRoot) {
  if (!database_) {
    QString folder;
    if (config_.historyDirectory) {
      folder = *config_.historyDirectory;
      if (!common::makePrivatePath(folder)) throw HistoryStateError(QStringLiteral("Cannot create history folder ") + folder);
    } else {
      folder = AppDataMigration(config_.clock).ensureHistoryDirectory(config_.applicationSupportDirectory);
    }
    database_ = std::make_unique<HistoryDatabase>(folder + QStringLiteral("/history.db"), *config_.clock);
  }
  database_->initialize();
  if (!assetStore_) {
    const QString historyFolder = QFileInfo(database_->path()).absolutePath();
    assetStore_ = std::make_unique<HistoryAssetStore>(configuredRoot, historyFolder + QStringLiteral("/assets"));
  }
  assetStore_->initialize();
  const QString root = *assetStore_->currentRoot();
  QString locationId = *assetStore_->currentLocationId();
  // A location id already held by another root must not stop the start: adopt the id stored for this
  // path, or derive a distinct one.
  std::optional<QString> storedForPath;
  bool idTaken = false;
  for (const auto& location : database_->locations()) {
    if (location.rootPath == root) storedForPath = location.id;
    else if (location.id == locationId) idTaken = true;
  }
  if (storedForPath) {
    locationId = *storedForPath;
  } else if (idTaken) {
    locationId = HistoryAssetStore::locationIdFor(root + QLatin1Char('#') + common::uuidV4());
    common::debugLog("history", QStringLiteral("location id of %1 is taken; using %2").arg(root, locationId));
  }
  if (locationId != *assetStore_->currentLocationId()) assetStore_->setRootPath(root, locationId);
  database_->insertLocation(locationId, root);
  for (const auto& location : database_->locations()) {
    assetStore_->addKnownRoot(location.id, QDir(location.rootPath).absolutePath());
  }
  if (!aiChatStore_ && config_.makeAiChatStore) {
    std::unique_ptr<AiChatStore> store = config_.makeAiChatStore(*database_);
    if (store) store->initialize();
    aiChatStore_ = std::move(store);
  }
}

void HistoryService::makeSemanticParts(const std::optional<QString>& modelsRoot) {
  if (config_.semantic.makeIndexer) semanticIndexer_ = config_.semantic.makeIndexer(modelsRoot);
  if (!semanticIndexer_) semanticIndexer_ = std::make_shared<UnavailableSemanticIndexer>();
  if (config_.semantic.makeCoordinator) {
    indexCoordinator_ = config_.semantic.makeCoordinator(*database_, *semanticIndexer_,
                                                         [this](const HistoryIndexProgress& progress) {
                                                           if (onIndexProgress_) onIndexProgress_(progress);
                                                         });
  }
  searchEngine_ = std::make_shared<HistorySearchEngine>(*database_, *semanticIndexer_, indexCoordinator_.get());
}

QCoro::Task<void> HistoryService::prepareSemanticModel(std::shared_ptr<HistorySemanticIndexer> indexer,
                                                       std::weak_ptr<HistorySearchEngine> engine) {
  bool ready = false;
  try {
    ready = co_await indexer->ensureDownloaded();
  } catch (const std::exception& e) {
    common::debugLog("history", QStringLiteral("semantic model preparation failed: ") + QString::fromUtf8(e.what()));
  }
  // The service may have been disposed meanwhile; then its engine is gone.
  if (const auto live = engine.lock(); ready && live) live->indexPending();
}

void HistoryService::dispose() {
  if (searchEngine_) searchEngine_->cancelIndex();
  if (semanticIndexer_) semanticIndexer_->dispose();
  pool_.waitForDone();
  searchEngine_.reset();
  indexCoordinator_.reset();
  semanticIndexer_.reset();
  aiChatStore_.reset();
  if (ready_) database_.reset();
  ready_ = false;
}

QCoro::Task<HistoryRecord> HistoryService::archive(const HistoryArchiveInput& inputRef) {
  HistoryArchiveInput input = inputRef;
  co_await ensureReady();
  HistoryRecord record = co_await write(std::bind_front(&HistoryService::archiveBlocking, this, input));
  enqueueForIndex(record.id);
  co_return record;
}

namespace {
bool hasId(const std::vector<HistoryAsset>& assets, const QString& id) {
  return std::any_of(assets.begin(), assets.end(), [&](const HistoryAsset& a) { return a.id == id; });
}
Json assetsJson(const std::vector<HistoryAsset>& assets) {
  Json list = Json::array();
  for (const auto& a : assets) list.push_back(historyJson(a));
  return list;
}
}  // namespace

HistoryRecord HistoryService::archiveBlocking(const HistoryArchiveInput& input) {
  const std::int64_t now = database_->nowMillis();
  HistoryRecord record = input.draft.fields;
  record.id = input.draft.recordId.value_or(common::uuidV4());
  const QString operationId = common::uuidV4();
  record.byteSize = 0;
  record.contentRevision = 1;
  record.indexRevision = 0;
  record.semanticStatus = QStringLiteral("pending");
  record.lifecycleState = QStringLiteral("preparing");
  record.createdAt = now;
  record.updatedAt = now;
  record.assets.clear();
  database_->journal().insert(operationId, input.operationKind, Json{{"recordId", record.id.toStdString()}}, record.id);
  database_->insert(record);
  step("archive.recordInserted");

  std::vector<HistoryAsset> written;
  try {
    if (input.originalBytes) {
      const QByteArray& original = *input.originalBytes;
      const QByteArray& rendered = input.renderedBytes ? *input.renderedBytes : original;
      std::vector<StagedFile> files{{assetStore_->planAsset(record.id, HistoryAssetRole::original), original},
                                    {assetStore_->planAsset(record.id, HistoryAssetRole::rendered), rendered},
                                    {assetStore_->planAsset(record.id, HistoryAssetRole::thumbnail),
                                     HistoryAssetStore::makeThumbnail(rendered)}};
      // Named in the journal before they exist, as for updates.
      for (const auto& file : files) written.push_back(file.asset);
      database_->journal().updatePayload(operationId, Json{{"recordId", record.id.toStdString()}, {"assets", assetsJson(written)}});
      step("archive.journalled");
      written = writeStaged(files, "archive.originalWritten");
      step("archive.filesWritten");
    }
    database_->journal().updatePayload(operationId, Json{{"recordId", record.id.toStdString()}, {"assets", assetsJson(written)}});
    step("archive.payloadWritten");
    record.lifecycleState = QStringLiteral("active");
    record.byteSize = 0;
    for (const auto& asset : written) record.byteSize += asset.byteSize;
    record.assets = written;
    record.updatedAt = database_->nowMillis();
    database_->transaction([&] {
      database_->save(record, 1);
      database_->insertAssets(record.assets);
      database_->journal().complete(operationId);
    });
    step("archive.committed");
  } catch (...) {
    for (const auto& asset : written) assetStore_->deleteOwned(asset);
    database_->updateLifecycle(record.id, QStringLiteral("failed"));
    throw;
  }
  return record;
}

std::vector<HistoryAsset> HistoryService::writeStaged(std::vector<StagedFile>& files, const char* firstWrittenStep) {
  std::vector<HistoryAsset> written;
  try {
    for (auto& file : files) {
      assetStore_->writePlanned(file.asset, file.bytes);
      written.push_back(file.asset);
      if (written.size() == 1) step(firstWrittenStep);
    }
  } catch (...) {
    // Planned files not written yet are simply missing: removing them is a no-op.
    for (const auto& file : files) assetStore_->deleteOwned(file.asset);
    throw;
  }
  return written;
}

std::optional<std::vector<HistoryAsset>> HistoryService::stageAssetReplacement(
    const HistoryRecord& record, const std::optional<QByteArray>& original, const std::optional<QByteArray>& rendered,
    const std::function<void(const std::vector<HistoryAsset>&)>& journal) {
  if (!original && !rendered) return std::nullopt;
  const HistoryAsset* currentOriginal = record.assetWithRole(HistoryAssetRole::original);
  const HistoryAsset* currentRendered = record.assetWithRole(HistoryAssetRole::rendered);
  const HistoryAsset* currentThumbnail = record.assetWithRole(HistoryAssetRole::thumbnail);
  // Without new original bytes the stored original stays as it is.
  const std::optional<QByteArray> renderedBytes = rendered ? rendered : original;
  std::vector<StagedFile> files;
  if (original) files.push_back({assetStore_->planAsset(record.id, HistoryAssetRole::original), *original});
  if (renderedBytes) {
    files.push_back({assetStore_->planAsset(record.id, HistoryAssetRole::rendered), *renderedBytes});
    files.push_back({assetStore_->planAsset(record.id, HistoryAssetRole::thumbnail),
                     HistoryAssetStore::makeThumbnail(*renderedBytes)});
  }
  const auto replacement = [&](const std::vector<HistoryAsset>& staged) {
    const auto pick = [&](HistoryAssetRole role, const HistoryAsset* current) -> std::optional<HistoryAsset> {
      for (const auto& asset : staged) {
        if (asset.role == role) return asset;
      }
      return current ? std::optional<HistoryAsset>(*current) : std::nullopt;
    };
    std::vector<HistoryAsset> result;
    for (auto chosen : {pick(HistoryAssetRole::original, currentOriginal),
                        pick(HistoryAssetRole::rendered, currentRendered),
                        pick(HistoryAssetRole::thumbnail, currentThumbnail)}) {
      if (chosen) result.push_back(*chosen);
    }
    return result;
  };
  std::vector<HistoryAsset> planned;
  for (const auto& file : files) planned.push_back(file.asset);
  // The journal names every new file before the first byte is written: recovery removes them
  // whatever moment a crash hits.
  journal(replacement(planned));
  step("update.journalled");
  return replacement(writeStaged(files, "update.fileWritten"));
}

HistoryRecord HistoryService::saveRecordUpdateBlocking(const HistoryRecord& merged, std::int64_t expectedRevision,
                                                       const std::optional<QByteArray>& original,
                                                       const std::optional<QByteArray>& rendered) {
  const HistoryRecord current = database_->require(merged.id);
  const QString operationId = common::uuidV4();
  Json payload{{"recordId", merged.id.toStdString()},
               {"expectedRevision", expectedRevision},
               {"oldAssets", assetsJson(current.assets)}};
  database_->journal().insert(operationId, QStringLiteral("update"), payload, merged.id);
  std::optional<std::vector<HistoryAsset>> newAssets;
  try {
    newAssets = stageAssetReplacement(current, original, rendered, [&](const std::vector<HistoryAsset>& planned) {
      payload["newAssets"] = assetsJson(planned);
      database_->journal().updatePayload(operationId, payload);
    });
    if (newAssets) {
      payload["newAssets"] = assetsJson(*newAssets);
      database_->journal().updatePayload(operationId, payload);
    }
    step("update.staged");
    HistoryRecord stored = merged;
    stored.assets = newAssets ? *newAssets : current.assets;
    database_->transaction([&] {
      database_->save(stored, expectedRevision);
      if (newAssets) {
        database_->deleteAssets(merged.id);
        database_->insertAssets(*newAssets);
      }
    });
    step("update.committed");
  } catch (...) {
    if (newAssets) {
      const auto after = database_->findAny(merged.id);
      const bool committed =
          after && std::any_of(after->assets.begin(), after->assets.end(), [&](const HistoryAsset& a) {
            return hasId(*newAssets, a.id) && !hasId(current.assets, a.id);
          });
      if (!committed) {
        for (const auto& asset : *newAssets) {
          if (!hasId(current.assets, asset.id)) assetStore_->deleteOwned(asset);
        }
        database_->journal().complete(operationId);
      }
    }
    throw;
  }
  // Committed: from here a clean-up failure is logged and left to recovery; the save has succeeded.
  try {
    if (newAssets) {
      database_->journal().updateState(operationId, QStringLiteral("cleanup"));
      step("update.cleanup");
      for (const auto& asset : current.assets) {
        if (!hasId(*newAssets, asset.id)) assetStore_->deleteOwned(asset);
      }
    }
    database_->journal().complete(operationId);
  } catch (const std::exception& e) {
    common::debugLog("history", QStringLiteral("clean-up after update of %1 failed: %2")
                                    .arg(merged.id, QString::fromUtf8(e.what())));
  }
  return database_->require(merged.id);
}

QCoro::Task<std::optional<HistoryRecord>> HistoryService::findRecord(const QString& idRef) {
  QString id = idRef;
  co_await ensureReady();
  co_return co_await offThread(pool_, std::bind_front(&HistoryDatabase::find, database_.get(), id));
}

QCoro::Task<HistoryRecord> HistoryService::requireRecord(const QString& idRef) {
  QString id = idRef;
  co_await ensureReady();
  co_return co_await offThread(pool_, std::bind_front(&HistoryDatabase::require, database_.get(), id));
}

std::optional<QString> HistoryService::originalAssetPath(const HistoryRecord& record) const {
  if (!assetStore_) return std::nullopt;
  const HistoryAsset* original = record.assetWithRole(HistoryAssetRole::original);
  if (!original) return std::nullopt;
  try {
    return assetStore_->resolveExistingOwned(*original);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<void> HistoryService::deleteRecords(const std::vector<QString>& idsRef) {
  std::vector<QString> ids = idsRef;
  co_await ensureReady();
  co_await write(std::bind_front(&HistoryService::deleteRecordsBlocking, this, ids));
}

void HistoryService::deleteRecordsBlocking(const std::vector<QString>& ids) {
  std::set<QString> seen;
  for (const QString& id : ids) {
    if (!seen.insert(id).second) continue;
    const auto record = database_->find(id);
    if (!record) continue;
    const QString operationId = common::uuidV4();
    database_->journal().insert(operationId, QStringLiteral("delete"),
                               Json{{"recordId", id.toStdString()}, {"assets", assetsJson(record->assets)}}, id,
                               QStringLiteral("deleting"));
    database_->updateLifecycle(id, QStringLiteral("deleting"));
    step("delete.marked");
    for (const auto& asset : record->assets) {
      if (!assetStore_->deleteOwned(asset)) {
        throw HistoryStateError(QStringLiteral("Owned history asset is outside controlled root"));
      }
      step("delete.fileRemoved");
    }
    database_->transaction([&] { database_->deleteRecordRow(id); });
    step("delete.rowDeleted");
    database_->journal().complete(operationId);
    // The record is gone; a folder we may not touch is logged and the batch goes on.
    try {
      assetStore_->removeEmptyRecordDirectory(id);
    } catch (const HistoryStateError& e) {
      common::debugLog("history", QStringLiteral("record folder of %1 left in place: %2").arg(id, QString::fromUtf8(e.what())));
    }
  }
}

QCoro::Task<void> HistoryService::clearAll() {
  co_await ensureReady();
  HistoryQuery page;
  page.pageSize = 60;
  HistoryQueryResult result;
  std::vector<QString> ids;
  for (;;) {
    result = co_await query(page);
    if (result.records.empty()) co_return;
    ids.clear();
    for (const auto& record : result.records) ids.push_back(record.id);
    co_await deleteRecords(ids);
  }
}

QCoro::Task<QString> HistoryService::setRootPath(const QString& folder) {
  // Throws DirectoryValidationException (empty, missing, not a folder, not writable) before anything changes.
  const QString absolute = DirectoryAccessValidator().validateExisting(folder);
  co_await ensureReady();
  co_return co_await write(std::bind_front(&HistoryService::setRootPathBlocking, this, absolute));
}

QString HistoryService::setRootPathBlocking(const QString& absolute) {
  assetStore_->setRootPath(absolute);
  database_->insertLocation(*assetStore_->currentLocationId(), *assetStore_->currentRoot());
  return *assetStore_->currentRoot();
}

QCoro::Task<std::optional<HistoryRecord>> HistoryService::claimPendingOcr() {
  co_await ensureReady();
  co_return co_await write([this] { return database_->claimPendingOcr(); });
}

QCoro::Task<HistoryRecord> HistoryService::completeOcr(const QString& idRef, const QString& textRef) {
  QString id = idRef;
  QString text = textRef;
  co_await ensureReady();
  HistoryRecord record = co_await write(std::bind_front(&HistoryDatabase::completeOcr, database_.get(), id, text));
  enqueueForIndex(record.id);
  co_return record;
}

QCoro::Task<void> HistoryService::failOcr(const QString& idRef) {
  QString id = idRef;
  co_await ensureReady();
  co_await write(std::bind_front(&HistoryDatabase::failOcr, database_.get(), id));
}

QCoro::Task<void> HistoryService::releaseOcr(const QString& idRef) {
  QString id = idRef;
  co_await ensureReady();
  co_await write(std::bind_front(&HistoryDatabase::releaseOcr, database_.get(), id));
}

QCoro::Task<void> HistoryService::cancelSemanticIndex() {
  co_await ensureReady();
  searchEngine_->cancelIndex();
}

QCoro::Task<void> HistoryService::retrySemanticIndex() {
  co_await ensureReady();
  searchEngine_->retryIndex();
}

QCoro::Task<void> HistoryService::rebuildSemanticIndex() {
  co_await ensureReady();
  searchEngine_->rebuildIndex();
}

}  // namespace app
