#include "app/core/history/history_operation_recovery.h"

#include <algorithm>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_record_messages.h"
#include "common/expected.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {
namespace {

// A payload that cannot be read leaves its row for a person, not replayed blind.
common::Json decodePayload(const SqlValue& value) {
  const auto* text = std::get_if<QString>(&value);
  if (!text) return common::Json::object();
  auto parsed = common::parseJsonOrError(text->toStdString());
  if (!parsed) throw HistoryStateError(QStringLiteral("journal payload is not readable JSON: ") + parsed.error().message);
  if (!parsed->is_object()) return common::Json::object();
  return *parsed;
}

std::vector<HistoryAsset> assetList(const common::Json* list) {
  std::vector<HistoryAsset> assets;
  if (!list) return assets;
  for (const auto& element : *list) {
    try {
      if (auto asset = historyAssetFromJournalJson(element)) assets.push_back(std::move(*asset));
    } catch (const common::JsonTypeError&) {
      // A mistyped entry in a journal payload is not an asset we wrote.
    }
  }
  return assets;
}

bool containsId(const std::vector<HistoryAsset>& assets, const QString& id) {
  return std::any_of(assets.begin(), assets.end(), [&](const HistoryAsset& a) { return a.id == id; });
}

}  // namespace

HistoryOperationRecovery::HistoryOperationRecovery(HistoryDatabase& database, HistoryAssetStore& store)
    : database_(database), store_(store) {}

std::vector<QString> HistoryOperationRecovery::recover() {
  store_.cleanupOrphanTemps();
  std::vector<QString> setAside;
  for (const auto& row : database_.journal().prepared()) {
    try {
      replay(row);
      database_.journal().complete(row.id);
    } catch (const std::exception& e) {
      setAside.push_back(row.id);
      common::debugLog("history", QStringLiteral("journal row %1 (%2 of record %3) set aside: %4")
                                      .arg(row.id, row.kind, row.recordId.value_or(QStringLiteral("?")),
                                           QString::fromUtf8(e.what())));
    }
  }
  return setAside;
}

void HistoryOperationRecovery::replay(const HistoryOperationRow& row) {
  if (!row.recordId) return;
  const QString payload = std::holds_alternative<QString>(row.payloadJson) ? std::get<QString>(row.payloadJson)
                                                                             : QString();
  if (row.kind == QLatin1String("archive") || row.kind == QLatin1String("copy")) {
    replayArchive(*row.recordId, payload);
  } else if (row.kind == QLatin1String("update")) {
    replayUpdate(*row.recordId, payload);
  } else if (row.kind == QLatin1String("delete")) {
    replayDelete(*row.recordId);
  }
}

void HistoryOperationRecovery::replayArchive(const QString& recordId, const QString& payloadText) {
  const auto payload = decodePayload(payloadText);
  const auto record = database_.findAny(recordId);
  if (record && record->lifecycleState == QLatin1String("active")) return;
  std::vector<HistoryAsset> doomed;
  for (const auto& asset : assetList(common::arrayOf(payload, "assets"))) {
    if (!record || !containsId(record->assets, asset.id)) doomed.push_back(asset);
  }
  if (record) doomed.insert(doomed.end(), record->assets.begin(), record->assets.end());
  for (const auto& asset : doomed) {
    if (!store_.deleteOwned(asset)) throw HistoryStateError(QStringLiteral("Owned history asset could not be cleaned"));
  }
  if (record) database_.transaction([&] { database_.deleteRecordRow(recordId); });
  // The unfinished write may have placed files the journal never listed: clear the record's folder.
  store_.clearRecordDirectory(recordId);
}

void HistoryOperationRecovery::replayUpdate(const QString& recordId, const QString& payloadText) {
  const auto payload = decodePayload(payloadText);
  const auto oldAssets = assetList(common::arrayOf(payload, "oldAssets"));
  const auto newAssets = assetList(common::arrayOf(payload, "newAssets"));
  const auto record = database_.findAny(recordId);
  // Committed when the record holds a file the update added; files it kept prove nothing.
  const bool committed = record && std::any_of(record->assets.begin(), record->assets.end(), [&](const HistoryAsset& a) {
                           return containsId(newAssets, a.id) && !containsId(oldAssets, a.id);
                         });
  if (committed) {
    for (const auto& asset : oldAssets) {
      if (!containsId(newAssets, asset.id) && !store_.deleteOwned(asset)) {
        throw HistoryStateError(QStringLiteral("Owned history asset could not be cleaned"));
      }
    }
  } else {
    for (const auto& asset : newAssets) {
      if (!containsId(oldAssets, asset.id) && !store_.deleteOwned(asset)) {
        throw HistoryStateError(QStringLiteral("Staged history asset could not be cleaned"));
      }
    }
  }
}

void HistoryOperationRecovery::replayDelete(const QString& recordId) {
  const auto record = database_.findAny(recordId);
  if (!record) return;
  for (const auto& asset : record->assets) {
    if (!store_.deleteOwned(asset)) throw HistoryStateError(QStringLiteral("Owned history asset could not be cleaned"));
  }
  database_.transaction([&] { database_.deleteRecordRow(recordId); });
  store_.removeEmptyRecordDirectory(recordId);
}

}  // namespace app
