#include "app/core/history/history_chunk_cache.h"

#include "app/core/history/history_database.h"

namespace app {
namespace {
constexpr size_t kBatch = 400;  // record ids per statement
}  // namespace

HistoryChunkCache::HistoryChunkCache(SqliteConnection& connection, QString modelId)
    : connection_(connection), modelId_(std::move(modelId)) {}

void HistoryChunkCache::forget(const std::set<std::string>* recordIds) {
  if (!recordIds) {
    records_.reset();
    forgotten_.clear();
  } else if (records_) {
    forgotten_.insert(recordIds->begin(), recordIds->end());
  }
}

bool HistoryChunkCache::readInto(const char* sql, const std::vector<SqlValue>& params) {
  auto stmt = connection_.prepare(sql);
  stmt.bindAll(params);
  std::vector<float> vector;
  while (stmt.step()) {
    const std::optional<QByteArrayView> id = stmt.textBytes(0);
    if (!id) continue;  // equal to no record id
    const SqlValue revision = stmt.value(1);
    const SqlValue dimensions = stmt.value(2);
    if (!std::holds_alternative<std::int64_t>(revision)) return false;
    const std::int64_t value = std::get<std::int64_t>(revision);
    const QString key = QString::fromUtf8(*id);
    auto at = records_->find(key);
    const bool added = at == records_->end();
    if (added) at = records_->insert(key, Record{});
    Record& record = *at;
    if (added || value > record.newestRevision) {
      record.newestRevision = value;
      record.chunks.clear();
    } else if (value < record.newestRevision) {
      continue;
    }
    const std::optional<QByteArrayView> blob = stmt.blobBytes(3);
    if (blob && std::holds_alternative<std::int64_t>(dimensions) &&
        HistoryDatabase::decodeVectorInto(*blob, std::get<std::int64_t>(dimensions), vector)) {
      record.chunks.push_back(vector);
    }
  }
  return true;
}

bool HistoryChunkCache::load() {
  constexpr const char* kSelect = "SELECT record_id, revision, dimensions, vector FROM history_embedding_chunks "
                                  "WHERE model_id = ?";
  if (!records_) {
    records_.emplace();
    forgotten_.clear();
    if (!readInto(kSelect, {modelId_})) {
      records_.reset();
      return false;
    }
    return true;
  }
  const std::vector<std::string> ids(forgotten_.begin(), forgotten_.end());
  for (const std::string& id : ids) records_->remove(QString::fromStdString(id));
  for (size_t from = 0; from < ids.size(); from += kBatch) {
    const size_t to = std::min(ids.size(), from + kBatch);
    std::string sql = std::string(kSelect) + " AND record_id IN (";
    std::vector<SqlValue> params{modelId_};
    for (size_t i = from; i < to; ++i) {
      sql += i == from ? "?" : ", ?";
      params.emplace_back(QString::fromStdString(ids[i]));
    }
    sql += ")";
    if (!readInto(sql.c_str(), params)) {
      records_.reset();
      forgotten_.clear();
      return false;
    }
  }
  forgotten_.clear();
  return true;
}

const HistoryChunkCache::Record* HistoryChunkCache::find(const QString& recordId) const {
  if (!records_) return nullptr;
  const auto at = records_->constFind(recordId);
  return at == records_->cend() ? nullptr : &*at;
}

}  // namespace app
