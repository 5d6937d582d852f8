#include "app/core/history/history_database.h"

#include <map>

#include <QHash>

#include <cstring>

#include "app/core/history/history_errors.h"
#include "app/core/history/history_record_row.h"
#include "common/log.h"

namespace app {

const char* const kHistorySemanticModelId = "multilingual-e5-small";

namespace {

const std::string kChunkTableScript = R"SQL(
CREATE TABLE IF NOT EXISTS history_embedding_chunks (
  record_id TEXT NOT NULL REFERENCES history_records(id) ON DELETE CASCADE,
  model_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  chunk_index INTEGER NOT NULL,
  dimensions INTEGER NOT NULL,
  vector BLOB NOT NULL,
  PRIMARY KEY (record_id, model_id, revision, chunk_index)
);
CREATE INDEX IF NOT EXISTS history_embedding_chunks_lookup_idx
  ON history_embedding_chunks (record_id, model_id, revision, chunk_index);
)SQL";

// A new file's tables, the chunks' among them.
const std::string kBaseScript = R"SQL(
CREATE TABLE IF NOT EXISTS history_records (
  id TEXT PRIMARY KEY,
  parent_record_id TEXT,
  kind TEXT NOT NULL CHECK(kind IN ('capture','ocr','translation','annotation','color')),
  title TEXT NOT NULL,
  source_app TEXT,
  source_file_name TEXT,
  note TEXT,
  width INTEGER,
  height INTEGER,
  byte_size INTEGER NOT NULL DEFAULT 0,
  ocr_status TEXT NOT NULL DEFAULT 'none',
  ocr_text TEXT,
  corrected_ocr_text TEXT,
  source_text TEXT,
  corrected_source_text TEXT,
  translated_text TEXT,
  corrected_translation_text TEXT,
  source_language TEXT,
  target_language TEXT,
  effective_model_id TEXT,
  effective_model_version TEXT,
  fallback_used INTEGER NOT NULL DEFAULT 0,
  annotations_json TEXT,
  colors_json TEXT,
  module_state_json TEXT,
  content_revision INTEGER NOT NULL DEFAULT 1,
  index_revision INTEGER NOT NULL DEFAULT 0,
  semantic_status TEXT NOT NULL DEFAULT 'pending',
  lifecycle_state TEXT NOT NULL DEFAULT 'active',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS history_locations (
  id TEXT PRIMARY KEY,
  root_path TEXT NOT NULL UNIQUE,
  active INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS history_assets (
  id TEXT PRIMARY KEY,
  record_id TEXT NOT NULL REFERENCES history_records(id) ON DELETE CASCADE,
  location_id TEXT NOT NULL REFERENCES history_locations(id),
  role TEXT NOT NULL CHECK(role IN ('original','rendered','thumbnail')),
  relative_path TEXT NOT NULL,
  sha256 TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  UNIQUE(record_id, role)
);
CREATE TABLE IF NOT EXISTS history_embeddings (
  record_id TEXT PRIMARY KEY REFERENCES history_records(id) ON DELETE CASCADE,
  model_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  dimensions INTEGER NOT NULL,
  vector BLOB NOT NULL
);
)SQL" + kChunkTableScript + R"SQL(
CREATE TABLE IF NOT EXISTS history_operations (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  record_id TEXT,
  payload_json TEXT NOT NULL,
  state TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS history_records_created_idx ON history_records (created_at DESC, id DESC);
)SQL";

// The chunks of a file from before them, each old embedding its first chunk.
const std::string kChunkScript = kChunkTableScript + R"SQL(
INSERT OR IGNORE INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, vector)
  SELECT record_id, model_id, revision, 0, dimensions, vector FROM history_embeddings;
)SQL";

constexpr const char* kAiChatScript = R"SQL(
CREATE TABLE IF NOT EXISTS ai_conversations (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  mode TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ai_messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES ai_conversations(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  reasoning TEXT,
  status TEXT NOT NULL,
  provider_id TEXT,
  model_id TEXT,
  thinking_level TEXT,
  context_mode TEXT,
  permission_mode TEXT,
  attachment_mode TEXT,
  source_attachment_count INTEGER NOT NULL DEFAULT 0,
  thinking_count INTEGER NOT NULL DEFAULT 0,
  duration_ms INTEGER,
  prompt_tokens INTEGER,
  completion_tokens INTEGER,
  context_signature TEXT,
  error TEXT,
  attachments_json TEXT NOT NULL DEFAULT '[]',
  history_colors_json TEXT NOT NULL DEFAULT '[]',
  created_at INTEGER
);
CREATE INDEX IF NOT EXISTS ai_messages_conversation_idx ON ai_messages (conversation_id, created_at);
CREATE TABLE IF NOT EXISTS ai_attachments (
  sha256 TEXT PRIMARY KEY,
  relative_path TEXT NOT NULL UNIQUE,
  byte_size INTEGER NOT NULL,
  ref_count INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
)SQL";

constexpr const char* kRecordColumns =
    "id, parent_record_id, kind, title, source_app, source_file_name, note, width, height, byte_size, "
    "ocr_status, ocr_text, corrected_ocr_text, source_text, corrected_source_text, translated_text, "
    "corrected_translation_text, source_language, target_language, effective_model_id, "
    "effective_model_version, fallback_used, annotations_json, colors_json, module_state_json, "
    "content_revision, index_revision, semantic_status, lifecycle_state, created_at, updated_at";

// A record the index status counts as unindexed when it has no current embedding of the semantic model.
constexpr const char* kUnindexedCandidate =
    "r.lifecycle_state = 'active' AND r.kind != 'color' AND r.semantic_status != 'skipped'";

SqlValue text(const std::optional<QString>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue integer(const std::optional<std::int64_t>& v) { return v ? SqlValue(*v) : SqlValue(); }

QByteArray vectorBytes(const std::vector<float>& values) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(values.size() * 4));
  for (float f : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int shift = 0; shift < 32; shift += 8) bytes.append(static_cast<char>((bits >> shift) & 0xFF));
  }
  return bytes;
}

}  // namespace

HistoryDatabase::HistoryDatabase(const QString& path, const common::Clock& clock)
    : path_(path),
      clock_(clock),
      connection_(path),
      tally_(connection_, kUnindexedCandidate, QString::fromLatin1(kHistorySemanticModelId),
             true) {
  tally_.onEmbeddingsChanged([this](const std::set<std::string>* recordIds) { chunkCache_.forget(recordIds); });
}

std::int64_t HistoryDatabase::userVersion() {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("PRAGMA user_version");
  return stmt.step() ? optionalInt(stmt.value(0), "user_version").value_or(0) : 0;
}

void HistoryDatabase::transaction(const std::function<void()>& action) {
  std::lock_guard lock(connection_.mutex());
  connection_.exec("BEGIN");
  try {
    action();
    connection_.exec("COMMIT");
  } catch (...) {
    try {
      connection_.exec("ROLLBACK");
    } catch (const std::exception& e) {
      common::debugLog("history", QStringLiteral("rollback failed: %1").arg(QString::fromUtf8(e.what())));
    }
    throw;
  }
}

bool HistoryDatabase::hasTable(const char* name) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  stmt.bindAll({QString::fromLatin1(name)});
  return stmt.step();
}

bool HistoryDatabase::hasColumn(const char* table, const char* column) {
  std::lock_guard lock(connection_.mutex());
  // Table names here are fixed identifiers of this file, never outside input.
  const std::string sql = std::string("PRAGMA table_info('") + table + "')";
  auto stmt = connection_.prepare(sql.c_str());
  while (stmt.step()) {
    if (optionalText(stmt.value("name"), "name") == QString::fromLatin1(column)) return true;
  }
  return false;
}

void HistoryDatabase::runBaseScript() { connection_.exec(kBaseScript.c_str()); }
void HistoryDatabase::runAiChatScript() { connection_.exec(kAiChatScript); }

void HistoryDatabase::initialize() {
  std::lock_guard lock(connection_.mutex());
  connection_.exec("PRAGMA journal_mode=WAL;");
  connection_.exec("PRAGMA foreign_keys=ON;");
  connection_.exec("PRAGMA busy_timeout=5000;");
  // A page cache that holds the records table of a large history: listings and smart queries read it
  // whole, and every page that misses the cache costs a read from the file (the default is 2 MB).
  connection_.exec("PRAGMA cache_size=-65536;");
  // Pages beyond that cache (the embedding chunks of a large history) are read through a mapping of the
  // file instead of a copy per page; this only reserves address space.
  connection_.exec("PRAGMA mmap_size=1073741824;");
  if (!hasTable("history_records")) transaction([&] { runBaseScript(); });

  const std::int64_t v = userVersion();
  const auto step = [&](int number, const std::function<void()>& body) {
    if (v >= number) return;
    transaction([&] {
      body();
      connection_.exec(("PRAGMA user_version = " + std::to_string(number)).c_str());
    });
  };
  step(1, [&] { runBaseScript(); });
  step(2, [&] {
    if (!hasColumn("history_records", "ocr_lease_at")) {
      connection_.exec("ALTER TABLE history_records ADD COLUMN ocr_lease_at INTEGER NOT NULL DEFAULT 0");
    }
  });
  step(3, [&] { runAiChatScript(); });
  step(4, [&] {
    if (!hasColumn("history_records", "effective_model_id")) {
      connection_.exec("ALTER TABLE history_records ADD COLUMN effective_model_id TEXT");
    }
    if (!hasColumn("history_records", "effective_model_version")) {
      connection_.exec("ALTER TABLE history_records ADD COLUMN effective_model_version TEXT");
    }
    if (!hasColumn("history_records", "fallback_used")) {
      connection_.exec("ALTER TABLE history_records ADD COLUMN fallback_used INTEGER NOT NULL DEFAULT 0");
    }
  });
  step(5, [&] { connection_.exec(kChunkScript.c_str()); });
  transaction([&] { HistoryRecordTally::installChangeLog(connection_); });

  runAiChatScript();
  if (!hasColumn("ai_messages", "history_colors_json")) {
    connection_.exec("ALTER TABLE ai_messages ADD COLUMN history_colors_json TEXT NOT NULL DEFAULT '[]'");
  }

  try {
    connection_.exec("CREATE VIRTUAL TABLE IF NOT EXISTS history_fts USING fts5(record_id UNINDEXED, text);");
    ftsAvailable_ = true;
  } catch (const SqliteError&) {
    ftsAvailable_ = false;
  }

  if (ftsAvailable_) tieFtsRowids();

  if (ftsAvailable_ && v < 6) {
    transaction([&] {
      std::vector<QString> ids;
      {
        auto stmt = connection_.prepare("SELECT id FROM history_records WHERE kind = 'color'");
        while (stmt.step()) ids.push_back(requiredText(stmt.value(0), "id"));
      }
      for (const auto& id : ids) {
        if (auto record = findAny(id)) replaceFts(*record);
      }
      connection_.exec("PRAGMA user_version = 6");
    });
  }
}

std::vector<SqlValue> HistoryDatabase::recordParameters(const HistoryRecord& r) const {
  return {r.id,
          text(r.parentRecordId),
          nameOf(r.kind),
          r.title,
          text(r.sourceApp),
          text(r.sourceFileName),
          text(r.note),
          integer(r.width),
          integer(r.height),
          r.byteSize,
          r.ocrStatus,
          text(r.ocrText),
          text(r.correctedOcrText),
          text(r.sourceText),
          text(r.correctedSourceText),
          text(r.translatedText),
          text(r.correctedTranslationText),
          text(r.sourceLanguage),
          text(r.targetLanguage),
          text(r.effectiveModelId),
          text(r.effectiveModelVersion),
          std::int64_t{r.fallbackUsed ? 1 : 0},
          text(r.annotationsJson),
          text(r.colorsJson),
          text(r.moduleStateJson),
          r.contentRevision,
          r.indexRevision,
          r.semanticStatus,
          r.lifecycleState,
          r.createdAt,
          r.updatedAt};
}

// A full-text row carries its record's rowid, so refreshing or dropping it is a rowid lookup:
// record_id is not indexed, and a delete by it would scan the whole full-text table.
void HistoryDatabase::replaceFts(const HistoryRecord& record) {
  if (!ftsAvailable_) return;
  std::lock_guard lock(connection_.mutex());
  const auto rowid = recordRowid(record.id);
  if (!rowid) throw HistoryStateError(QStringLiteral("History record not found for its search text: ") + record.id);
  connection_.run("DELETE FROM history_fts WHERE rowid = ?", {*rowid});
  writeFts(*rowid, record);
}

void HistoryDatabase::writeFts(std::int64_t rowid, const HistoryRecord& record) {
  connection_.run("INSERT INTO history_fts (rowid, record_id, text) VALUES (?, ?, ?)",
                  {rowid, record.id, record.searchableText()});
}

std::optional<std::int64_t> HistoryDatabase::recordRowid(const QString& id) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("SELECT rowid FROM history_records WHERE id = ?");
  stmt.bindAll({id});
  if (!stmt.step()) return std::nullopt;
  return optionalInt(stmt.value(0), "rowid");
}

// Files written before full-text rows shared their record's rowid hold rows under unrelated rowids.
// Rewriting them once restores the tie; a file that already holds it only pays the check.
void HistoryDatabase::tieFtsRowids() {
  std::lock_guard lock(connection_.mutex());
  {
    auto untied = connection_.prepare(
        "SELECT 1 FROM history_fts f WHERE NOT EXISTS "
        "(SELECT 1 FROM history_records r WHERE r.rowid = f.rowid AND r.id = f.record_id) LIMIT 1");
    if (!untied.step()) return;
  }
  common::debugLog("history", QStringLiteral("rebuilding full-text rows under their records' rowids"));
  transaction([&] {
    connection_.exec("DELETE FROM history_fts");
    auto rows = connection_.prepare("SELECT rowid AS record_rowid, * FROM history_records");
    while (rows.step()) {
      const auto rowid = optionalInt(rows.value("record_rowid"), "record_rowid");
      if (rowid) writeFts(*rowid, historyRecordFromRow(rows));
    }
  });
}

void HistoryDatabase::insert(const HistoryRecord& record) {
  std::lock_guard lock(connection_.mutex());
  const std::string sql = std::string("INSERT INTO history_records (") + kRecordColumns +
                          ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  connection_.run(sql.c_str(), recordParameters(record));
  replaceFts(record);
}

void HistoryDatabase::save(const HistoryRecord& record, std::int64_t expectedRevision) {
  std::lock_guard lock(connection_.mutex());
  const auto stored = find(record.id);
  if (!stored) throw HistoryStateError(QStringLiteral("History record not found: ") + record.id);
  if (stored->contentRevision != expectedRevision) {
    throw HistoryRevisionConflict(record.id, expectedRevision, stored->contentRevision);
  }
  auto params = recordParameters(record);
  params.erase(params.begin());
  params.push_back(record.id);
  params.push_back(expectedRevision);
  connection_.run(
      "UPDATE history_records SET parent_record_id = ?, kind = ?, title = ?, source_app = ?, source_file_name = ?, "
      "note = ?, width = ?, height = ?, byte_size = ?, ocr_status = ?, ocr_text = ?, corrected_ocr_text = ?, "
      "source_text = ?, corrected_source_text = ?, translated_text = ?, corrected_translation_text = ?, "
      "source_language = ?, target_language = ?, effective_model_id = ?, effective_model_version = ?, "
      "fallback_used = ?, annotations_json = ?, colors_json = ?, module_state_json = ?, content_revision = ?, "
      "index_revision = ?, semantic_status = ?, lifecycle_state = ?, created_at = ?, updated_at = ? "
      "WHERE id = ? AND content_revision = ?",
      params);
  const auto after = find(record.id);
  if (after && after->contentRevision == record.contentRevision) {
    replaceFts(record);
    return;
  }
  throw HistoryRevisionConflict(record.id, expectedRevision, after ? after->contentRevision : -1);
}

std::optional<HistoryRecord> HistoryDatabase::findWhere(const QString& id, bool includeDeleting) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare(includeDeleting
                                      ? "SELECT * FROM history_records WHERE id = ?"
                                      : "SELECT * FROM history_records WHERE id = ? AND lifecycle_state != 'deleting'");
  stmt.bindAll({id});
  if (!stmt.step()) return std::nullopt;
  HistoryRecord record = historyRecordFromRow(stmt);
  record.assets = assetsFor(id);
  return record;
}

std::optional<HistoryRecord> HistoryDatabase::find(const QString& id) { return findWhere(id, false); }
std::optional<HistoryRecord> HistoryDatabase::findAny(const QString& id) { return findWhere(id, true); }

HistoryRecord HistoryDatabase::require(const QString& id) {
  auto record = find(id);
  if (!record) throw HistoryStateError(QStringLiteral("History record not found: ") + id);
  return *record;
}

namespace {
HistoryAsset assetFromRow(const SqliteStatement& stmt) {
  HistoryAsset a;
  a.id = requiredText(stmt.value("id"), "id");
  a.recordId = requiredText(stmt.value("record_id"), "record_id");
  a.locationId = requiredText(stmt.value("location_id"), "location_id");
  const QString roleName = requiredText(stmt.value("role"), "role");
  const auto role = assetRoleNamed(roleName);
  if (!role) throw HistoryStateError(QStringLiteral("Unknown history asset role in database: ") + roleName);
  a.role = *role;
  a.relativePath = requiredText(stmt.value("relative_path"), "relative_path");
  a.sha256 = requiredText(stmt.value("sha256"), "sha256");
  a.byteSize = optionalInt(stmt.value("byte_size"), "byte_size").value_or(0);
  return a;
}
}  // namespace

std::vector<HistoryAsset> HistoryDatabase::assetsFor(const QString& recordId) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("SELECT * FROM history_assets WHERE record_id = ?");
  stmt.bindAll({recordId});
  std::vector<HistoryAsset> assets;
  while (stmt.step()) assets.push_back(assetFromRow(stmt));
  return assets;
}

void HistoryDatabase::attachAssets(std::vector<HistoryRecord>& records) {
  if (records.empty()) return;
  std::lock_guard lock(connection_.mutex());
  // One statement per page instead of one per record; the SQL holds only placeholders.
  std::string sql = "SELECT * FROM history_assets WHERE record_id IN (?";
  std::vector<SqlValue> ids{records.front().id};
  std::map<QString, HistoryRecord*> byId{{records.front().id, &records.front()}};
  for (size_t i = 1; i < records.size(); ++i) {
    sql += ",?";
    ids.push_back(records[i].id);
    byId.emplace(records[i].id, &records[i]);
  }
  sql += ")";
  auto stmt = connection_.prepare(sql.c_str());
  stmt.bindAll(ids);
  for (auto& record : records) record.assets.clear();
  while (stmt.step()) {
    HistoryAsset asset = assetFromRow(stmt);
    if (const auto it = byId.find(asset.recordId); it != byId.end()) it->second->assets.push_back(std::move(asset));
  }
}

void HistoryDatabase::insertAssets(const std::vector<HistoryAsset>& assets) {
  std::lock_guard lock(connection_.mutex());
  for (const auto& a : assets) {
    connection_.run(
        "INSERT OR REPLACE INTO history_assets (id, record_id, location_id, role, relative_path, sha256, byte_size) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {a.id, a.recordId, a.locationId, nameOf(a.role), a.relativePath, a.sha256, a.byteSize});
  }
}

void HistoryDatabase::deleteAssets(const QString& recordId) {
  connection_.run("DELETE FROM history_assets WHERE record_id = ?", {recordId});
}

std::vector<QString> HistoryDatabase::activeRecordIds() {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare(
      "SELECT id FROM history_records WHERE lifecycle_state = 'active' ORDER BY created_at DESC, id DESC");
  std::vector<QString> ids;
  while (stmt.step()) ids.push_back(requiredText(stmt.value(0), "id"));
  return ids;
}

void HistoryDatabase::updateLifecycle(const QString& id, const QString& state) {
  connection_.run("UPDATE history_records SET lifecycle_state = ?, updated_at = ? WHERE id = ?", {state, nowMillis(), id});
}

void HistoryDatabase::deleteRecordRow(const QString& id) {
  std::lock_guard lock(connection_.mutex());
  if (ftsAvailable_) {
    if (const auto rowid = recordRowid(id)) connection_.run("DELETE FROM history_fts WHERE rowid = ?", {*rowid});
  }
  connection_.run("DELETE FROM history_records WHERE id = ?", {id});
  connection_.run("DELETE FROM history_operations WHERE record_id = ? AND state = 'done'", {id});
}

std::optional<std::int64_t> HistoryDatabase::embeddingRevisionFor(const QString& recordId) {
  std::lock_guard lock(connection_.mutex());
  const QString model = QString::fromLatin1(kHistorySemanticModelId);
  {
    auto stmt = connection_.prepare(
        "SELECT MAX(revision) FROM history_embedding_chunks WHERE record_id = ? AND model_id = ?");
    stmt.bindAll({recordId, model});
    if (stmt.step()) {
      if (auto rev = optionalInt(stmt.value(0), "revision")) return rev;
    }
  }
  auto stmt = connection_.prepare("SELECT revision FROM history_embeddings WHERE record_id = ? AND model_id = ?");
  stmt.bindAll({recordId, model});
  if (stmt.step()) return optionalInt(stmt.value(0), "revision");
  return std::nullopt;
}

std::optional<std::vector<float>> HistoryDatabase::decodeVector(const SqlValue& blob, const SqlValue& dimensions) {
  const auto* bytes = std::get_if<QByteArray>(&blob);
  const auto* count = std::get_if<std::int64_t>(&dimensions);
  std::vector<float> values;
  if (!bytes || !count || !decodeVectorInto(*bytes, *count, values)) return std::nullopt;
  return values;
}

bool HistoryDatabase::decodeVectorInto(QByteArrayView blob, std::int64_t dimensions, std::vector<float>& values) {
  if (dimensions <= 0 || blob.size() / 4 < dimensions) return false;
  values.resize(static_cast<size_t>(dimensions));
  const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
  for (size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t bits = std::uint32_t(data[4 * i]) | (std::uint32_t(data[4 * i + 1]) << 8) |
                               (std::uint32_t(data[4 * i + 2]) << 16) | (std::uint32_t(data[4 * i + 3]) << 24);
    std::memcpy(&values[i], &bits, 4);
  }
  return true;
}

std::vector<std::vector<float>> HistoryDatabase::embeddingChunksFor(const QString& recordId, std::int64_t revision) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare(
      "SELECT dimensions, vector FROM history_embedding_chunks WHERE record_id = ? AND model_id = ? AND revision = ? "
      "ORDER BY chunk_index");
  stmt.bindAll({recordId, QString::fromLatin1(kHistorySemanticModelId), revision});
  std::vector<std::vector<float>> chunks;
  while (stmt.step()) {
    if (auto v = decodeVector(stmt.value(1), stmt.value(0))) chunks.push_back(std::move(*v));
  }
  return chunks;
}

std::vector<HistoryEmbedding> HistoryDatabase::embeddingsFor(
    const std::vector<std::pair<QString, std::int64_t>>& records) {
  std::lock_guard lock(connection_.mutex());
  std::vector<HistoryEmbedding> answers(records.size());
  std::map<QString, size_t> positions;
  for (size_t i = 0; i < records.size(); ++i) positions.emplace(records[i].first, i);
  // Runs head + " IN (?, ...)" + tail for the ids of `which`; each row starts with the record id.
  const auto forEachRow = [&](const std::vector<size_t>& which, const char* head, const char* tail,
                              const std::function<void(HistoryEmbedding&, const SqliteStatement&)>& row) {
    if (which.empty()) return;
    std::string sql = head;
    std::vector<SqlValue> params{QString::fromLatin1(kHistorySemanticModelId)};
    for (size_t i : which) {
      sql += params.size() == 1 ? " IN (?" : ", ?";
      params.push_back(records[i].first);
    }
    sql += std::string(")") + tail;
    auto stmt = connection_.prepare(sql.c_str());
    stmt.bindAll(params);
    while (stmt.step()) {
      const SqlValue id = stmt.value(0);
      if (!std::holds_alternative<QString>(id)) continue;  // equal to no record id
      if (const auto at = positions.find(std::get<QString>(id)); at != positions.end()) row(answers[at->second], stmt);
    }
  };
  std::vector<size_t> all(records.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  forEachRow(all, "SELECT record_id, MAX(revision) FROM history_embedding_chunks WHERE model_id = ? AND record_id",
             " GROUP BY record_id",
             [](HistoryEmbedding& e, const SqliteStatement& row) { e.revision = optionalInt(row.value(1), "revision"); });
  std::vector<size_t> withoutChunks;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!answers[i].revision) withoutChunks.push_back(i);
  }
  forEachRow(withoutChunks, "SELECT record_id, revision FROM history_embeddings WHERE model_id = ? AND record_id", "",
             [](HistoryEmbedding& e, const SqliteStatement& row) {
               if (!e.revision) e.revision = optionalInt(row.value(1), "revision");
             });
  std::vector<size_t> current;
  for (size_t i = 0; i < records.size(); ++i) {
    if (answers[i].revision == records[i].second) current.push_back(i);
  }
  forEachRow(current,
             "SELECT record_id, revision, dimensions, vector FROM history_embedding_chunks WHERE model_id = ? "
             "AND record_id",
             " ORDER BY record_id, revision, chunk_index", [&](HistoryEmbedding& e, const SqliteStatement& row) {
               const SqlValue revision = row.value(1);
               if (!std::holds_alternative<std::int64_t>(revision) || std::get<std::int64_t>(revision) != *e.revision) {
                 return;
               }
               if (auto v = decodeVector(row.value(3), row.value(2))) e.chunks.push_back(std::move(*v));
             });
  return answers;
}

bool HistoryDatabase::streamChunksFromTable(const std::vector<std::pair<QString, std::int64_t>>& records,
                                            const std::function<void(size_t, const std::vector<float>&)>& chunk,
                                            std::vector<std::optional<std::int64_t>>& revisions) {
  // Looked up by the UTF-8 bytes SQLite holds: no string is made per row.
  std::vector<QByteArray> ids;
  ids.reserve(records.size());
  QHash<QByteArrayView, size_t> positions;
  positions.reserve(qsizetype(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    ids.push_back(records[i].first.toUtf8());
    positions.emplace(QByteArrayView(ids.back()), i);
  }

  // In table order: following the key's order would cost a seek per row.
  auto stmt = connection_.prepare(
      "SELECT record_id, revision, dimensions, vector FROM history_embedding_chunks WHERE model_id = ?");
  stmt.bindAll({QString::fromLatin1(kHistorySemanticModelId)});
  std::vector<float> vector;  // reused: no allocation per row
  while (stmt.step()) {
    const std::optional<QByteArrayView> id = stmt.textBytes(0);
    if (!id) continue;  // equal to no record id
    const auto at = positions.constFind(*id);
    if (at == positions.cend()) continue;
    const SqlValue revision = stmt.value(1);
    if (!std::holds_alternative<std::int64_t>(revision)) return false;
    const std::int64_t value = std::get<std::int64_t>(revision);
    std::optional<std::int64_t>& newest = revisions[*at];
    if (!newest || value > *newest) newest = value;
    if (value != records[*at].second) continue;
    const SqlValue dimensions = stmt.value(2);
    const std::optional<QByteArrayView> blob = stmt.blobBytes(3);
    if (blob && std::holds_alternative<std::int64_t>(dimensions) &&
        decodeVectorInto(*blob, std::get<std::int64_t>(dimensions), vector)) {
      chunk(*at, vector);
    }
  }

  return true;
}

std::optional<std::vector<std::optional<std::int64_t>>> HistoryDatabase::streamChunksOfRevision(
    const std::vector<std::pair<QString, std::int64_t>>& records,
    const std::function<void(size_t record, const std::vector<float>& chunk)>& chunk) {
  std::lock_guard lock(connection_.mutex());
  std::vector<std::optional<std::int64_t>> revisions(records.size());
  if (tally_.refresh() && chunkCache_.load()) {
    for (size_t i = 0; i < records.size(); ++i) {
      const HistoryChunkCache::Record* stored = chunkCache_.find(records[i].first);
      if (!stored) continue;
      revisions[i] = stored->newestRevision;
      if (stored->newestRevision != records[i].second) continue;
      for (const std::vector<float>& vector : stored->chunks) chunk(i, vector);
    }
  } else if (!streamChunksFromTable(records, chunk, revisions)) {
    return std::nullopt;
  }

  // Records without chunks may still carry a revision in the table of earlier builds.
  std::vector<std::pair<QString, std::int64_t>> withoutChunks;
  std::vector<size_t> at;
  for (size_t i = 0; i < records.size(); ++i) {
    if (revisions[i]) continue;
    withoutChunks.push_back(records[i]);
    at.push_back(i);
  }
  constexpr size_t kBatch = 200;  // records per statement
  for (size_t from = 0; from < withoutChunks.size(); from += kBatch) {
    const size_t to = std::min(withoutChunks.size(), from + kBatch);
    const std::vector<HistoryEmbedding> legacy = embeddingsFor(
        {withoutChunks.begin() + std::ptrdiff_t(from), withoutChunks.begin() + std::ptrdiff_t(to)});
    for (size_t k = 0; k < legacy.size(); ++k) revisions[at[from + k]] = legacy[k].revision;
  }
  return revisions;
}

bool HistoryDatabase::saveEmbeddingChunksIfCurrent(const QString& recordId, std::int64_t revision,
                                                   const std::vector<std::vector<float>>& chunks) {
  std::lock_guard lock(connection_.mutex());
  const auto record = find(recordId);
  if (!record || record->contentRevision != revision || chunks.empty()) return false;
  const QString model = QString::fromLatin1(kHistorySemanticModelId);
  transaction([&] {
    connection_.run("DELETE FROM history_embedding_chunks WHERE record_id = ? AND model_id = ?", {recordId, model});
    connection_.run("DELETE FROM history_embeddings WHERE record_id = ? AND model_id = ?", {recordId, model});
    for (size_t i = 0; i < chunks.size(); ++i) {
      connection_.run(
          "INSERT INTO history_embedding_chunks (record_id, model_id, revision, chunk_index, dimensions, vector) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          {recordId, model, revision, static_cast<std::int64_t>(i), static_cast<std::int64_t>(chunks[i].size()),
           vectorBytes(chunks[i])});
    }
    connection_.run(
        "UPDATE history_records SET index_revision = ?, semantic_status = 'ready' WHERE id = ? AND content_revision = ?",
        {revision, recordId, revision});
  });
  return true;
}

void HistoryDatabase::markSemanticSkipped(const QString& recordId, std::int64_t revision) {
  connection_.run(
      "UPDATE history_records SET index_revision = ?, semantic_status = 'skipped' "
      "WHERE id = ? AND content_revision = ? AND lifecycle_state = 'active'",
      {revision, recordId, revision});
}

void HistoryDatabase::markSemanticFailed(const QString& recordId, std::int64_t revision) {
  connection_.run(
      "UPDATE history_records SET semantic_status = 'failed' "
      "WHERE id = ? AND content_revision = ? AND lifecycle_state = 'active'",
      {recordId, revision});
}

std::int64_t HistoryDatabase::countUnindexed() {
  std::lock_guard lock(connection_.mutex());
  if (const auto known = tally_.countUnindexed()) return *known;
  std::string sql = "SELECT COUNT(*) FROM history_records r WHERE ";
  sql += tally_.unindexedCondition();
  return counts_.count(sql, {QString::fromLatin1(kHistorySemanticModelId)});
}

std::vector<HistoryLocation> HistoryDatabase::locations() {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare("SELECT id, root_path FROM history_locations");
  std::vector<HistoryLocation> rows;
  while (stmt.step()) {
    const auto id = stmt.value(0);
    const auto root = stmt.value(1);
    if (std::holds_alternative<QString>(id) && std::holds_alternative<QString>(root)) {
      rows.push_back({std::get<QString>(id), std::get<QString>(root)});
    }
  }
  return rows;
}

void HistoryDatabase::insertLocation(const QString& id, const QString& rootPath) {
  std::lock_guard lock(connection_.mutex());
  connection_.run(
      "INSERT INTO history_locations (id, root_path, active, created_at) VALUES (?, ?, 1, ?) "
      "ON CONFLICT(root_path) DO UPDATE SET active = 1",
      {id, rootPath, nowMillis()});
  connection_.run("UPDATE history_locations SET active = CASE WHEN root_path = ? THEN 1 ELSE 0 END", {rootPath});
}

}  // namespace app
