#include "app/core/history/history_ai_tables_store.h"

#include "app/core/history/history_database.h"

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/core/history/history_errors.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::jsonTruncated;
using common::truncatedNumber;

namespace {

using common::Json;

SqlValue valueToSql(const Json& value, std::string_view key, SqlValue missing = {}) {
  if (value.is_null()) return missing;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return std::int64_t{value.get<bool>() ? 1 : 0};
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
    return d;
  }
  if (value.is_number_integer()) return *truncatedNumber(value, key);
  throw common::JsonTypeError(std::string(key), "string or number", common::jsonTypeName(value));
}

SqlValue jsonToSql(const common::JsonField& field, SqlValue missing = {}) {
  return field.value ? valueToSql(*field.value, field.key, std::move(missing)) : missing;
}

Json sqlToJson(const SqlValue& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<QString>(&v)) return s->toStdString();
  return nullptr;
}

Json rowToJson(const SqliteStatement& stmt) {
  Json row = Json::object();
  for (int i = 0; i < stmt.columnCount(); ++i) row[stmt.columnName(i).toStdString()] = sqlToJson(stmt.value(i));
  return row;
}

constexpr const char* kMessageColumns =
    "id, conversation_id, role, content, reasoning, status, provider_id, model_id, thinking_level, context_mode, "
    "permission_mode, attachment_mode, source_attachment_count, thinking_count, duration_ms, prompt_tokens, "
    "completion_tokens, context_signature, error, attachments_json, created_at, history_colors_json";
constexpr int kAttachmentsColumn = 19;

// The row keys in the order of kMessageColumns; "conversation_id" has none (the caller's id).
constexpr const char* kMessageKeys[] = {
    "id", nullptr, "role", "content", "reasoning", "status", "providerId", "modelId", "thinkingLevel", "contextMode",
    "permissionMode", "attachmentMode", "sourceAttachmentCount", "thinkingCount", "durationMs", "promptTokens",
    "completionTokens", "contextSignature", "error", "attachmentsJson", "createdAt", "historyColorsJson"};

// One pass over the row's members: ordered maps find keys by a linear search.
std::vector<SqlValue> messageValues(const Json& m, const SqlValue& conversationId) {
  static const std::unordered_map<std::string_view, std::size_t> index = [] {
    std::unordered_map<std::string_view, std::size_t> keys;
    for (std::size_t i = 0; i < std::size(kMessageKeys); ++i) {
      if (kMessageKeys[i]) keys.emplace(kMessageKeys[i], i);
    }
    return keys;
  }();
  std::vector<SqlValue> values(std::size(kMessageKeys));
  // The conversation, then the defaults of the counts and the two JSON lists.
  values[1] = conversationId;
  values[12] = std::int64_t{0};
  values[13] = std::int64_t{0};
  values[19] = QStringLiteral("[]");
  values[21] = QStringLiteral("[]");
  for (const auto& [key, value] : m.items()) {
    const auto found = index.find(key);
    if (found != index.end()) values[found->second] = valueToSql(value, key, std::move(values[found->second]));
  }
  return values;
}

struct AttachmentRef {
  QString sha;
  QString relativePath;
  std::int64_t byteSize = 0;
};

// The managed attachments one stored "attachments_json" names; none when it cannot be read. One
// bad stored list must not lock every later save: it counts as no attachments.
std::optional<std::vector<AttachmentRef>> attachmentRefs(const SqlValue& raw, const SqlValue& messageId) {
  std::vector<AttachmentRef> refs;
  const auto* text = std::get_if<QString>(&raw);
  if (!text) {
    common::debugLog("history", QStringLiteral("AI attachments_json is not text (message %1); counted as empty")
                                    .arg(optionalText(messageId, "id").value_or(QString())));
    return std::nullopt;
  }
  const auto list = common::parseJson(text->toStdString());
  if (!list || !list->is_array()) {
    common::debugLog("history", QStringLiteral("AI attachments_json is not an array (message %1); counted as empty")
                                    .arg(optionalText(messageId, "id").value_or(QString())));
    return std::nullopt;
  }
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    const auto sha = element.find("managedSha256");
    const auto rel = element.find("managedRelativePath");
    if (sha == element.end() || rel == element.end() || !sha->is_string() || !rel->is_string() ||
        sha->get<std::string>().empty() || rel->get<std::string>().empty()) {
      continue;
    }
    refs.push_back({QString::fromStdString(sha->get<std::string>()), QString::fromStdString(rel->get<std::string>()),
                    jsonTruncated(element, "managedByteSize").value_or(0)});
  }
  return refs;
}

// Reference changes of one save or delete: per SHA-256 (the table) and per relative path.
struct AttachmentRefDelta {
  struct Sha {
    std::int64_t change = 0;
    QString relativePath;
    std::int64_t byteSize = 0;
    bool added = false;
  };
  std::vector<QString> order;
  std::map<QString, Sha> shas;
  std::map<QString, std::int64_t> paths;
  // A stored list that cannot be read was removed: what it counted is unknown, so all is recounted.
  bool needsRecount = false;

  void apply(const SqlValue& raw, const SqlValue& messageId, std::int64_t sign) {
    const auto refs = attachmentRefs(raw, messageId);
    if (!refs) {
      needsRecount = needsRecount || sign < 0;
      return;
    }
    for (const AttachmentRef& ref : *refs) {
      auto [it, inserted] = shas.try_emplace(ref.sha);
      if (inserted) order.push_back(ref.sha);
      it->second.change += sign;
      if (sign > 0) {
        it->second.added = true;
        it->second.relativePath = ref.relativePath;
        it->second.byteSize = ref.byteSize;
      }
      paths[ref.relativePath] += sign;
    }
  }
};

void applyAttachmentDelta(SqliteConnection& connection, const AttachmentRefDelta& delta, std::int64_t now) {
  for (const QString& sha : delta.order) {
    const AttachmentRefDelta::Sha& change = delta.shas.at(sha);
    if (change.change == 0 && !change.added) continue;
    if (change.added) {
      connection.run(
          "INSERT INTO ai_attachments (sha256, relative_path, byte_size, ref_count, created_at) VALUES (?, ?, ?, ?, ?) "
          "ON CONFLICT(sha256) DO UPDATE SET relative_path = excluded.relative_path, byte_size = excluded.byte_size, "
          "ref_count = ref_count + ?;",
          {sha, change.relativePath, change.byteSize, change.change, now, change.change});
    } else {
      connection.run("UPDATE ai_attachments SET ref_count = ref_count + ? WHERE sha256 = ?", {change.change, sha});
    }
    connection.run("DELETE FROM ai_attachments WHERE sha256 = ? AND ref_count <= 0", {sha});
  }
}

struct StoredMessage {
  QString id;
  std::vector<SqlValue> values;
};

}  // namespace

SqliteConnection& HistoryAiTablesStore::connection() { return database_.connection(); }

void HistoryAiTablesStore::saveConversation(const Json& conversation, const std::vector<Json>& messages) {
  const auto idIt = conversation.find("id");
  if (idIt == conversation.end() || !idIt->is_string()) {
    throw common::JsonTypeError("id", "string", idIt == conversation.end() ? "missing" : common::jsonTypeName(*idIt));
  }
  const SqlValue id = QString::fromStdString(idIt->get<std::string>());
  const SqlValue title = jsonToSql(common::fieldOf(conversation, "title"));
  const SqlValue mode = jsonToSql(common::fieldOf(conversation, "mode"));
  const SqlValue updatedAt = jsonToSql(common::fieldOf(conversation, "updatedAt"));
  std::vector<StoredMessage> incoming;
  incoming.reserve(messages.size());
  for (const Json& m : messages) {
    std::vector<SqlValue> values = messageValues(m, id);
    incoming.push_back({optionalText(values[0], "id").value_or(QString()), std::move(values)});
  }
  AttachmentRefDelta delta;
  std::optional<std::map<QString, std::int64_t>> recounted;
  database_.transaction([&] {
    loadPathCounts();
    connection().run(
        "INSERT INTO ai_conversations (id, title, mode, created_at, updated_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET title = ?, mode = ?, updated_at = ?;",
        {id, title, mode, jsonToSql(common::fieldOf(conversation, "createdAt")), updatedAt, title, mode, updatedAt});
    std::vector<StoredMessage> stored;
    {
      auto stmt = connection().prepare(
          (std::string("SELECT ") + kMessageColumns +
           " FROM ai_messages WHERE conversation_id = ? ORDER BY created_at ASC, rowid ASC")
              .c_str());
      stmt.bindAll({id});
      while (stmt.step()) {
        StoredMessage row;
        for (int i = 0; i < stmt.columnCount(); ++i) row.values.push_back(stmt.value(i));
        row.id = optionalText(row.values[0], "id").value_or(QString());
        stored.push_back(std::move(row));
      }
    }
    // Only what changed is written while the kept messages stay in their stored order and new ones
    // follow them (a streamed reply); any other change rewrites the conversation's messages.
    std::unordered_map<QString, std::size_t> storedIndex;
    for (std::size_t i = 0; i < stored.size(); ++i) storedIndex.emplace(stored[i].id, i);
    std::unordered_set<QString> incomingIds;
    bool appendOnly = true;
    bool seenNew = false;
    std::size_t nextStored = 0;
    for (const StoredMessage& m : incoming) {
      incomingIds.insert(m.id);
      const auto found = storedIndex.find(m.id);
      if (found == storedIndex.end()) {
        seenNew = true;
      } else if (seenNew || found->second < nextStored) {
        appendOnly = false;
      } else {
        nextStored = found->second + 1;
      }
    }
    if (!appendOnly) {
      for (const StoredMessage& old : stored) delta.apply(old.values[kAttachmentsColumn], old.values[0], -1);
      connection().run("DELETE FROM ai_messages WHERE conversation_id = ?", {id});
    } else {
      for (const StoredMessage& old : stored) {
        if (incomingIds.count(old.id)) continue;
        delta.apply(old.values[kAttachmentsColumn], old.values[0], -1);
        connection().run("DELETE FROM ai_messages WHERE id = ?", {old.values[0]});
      }
    }
    const std::string insert = std::string("INSERT INTO ai_messages (") + kMessageColumns +
                               ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (const StoredMessage& m : incoming) {
      const auto found = appendOnly ? storedIndex.find(m.id) : storedIndex.end();
      if (found == storedIndex.end()) {
        connection().run(insert.c_str(), m.values);
        delta.apply(m.values[kAttachmentsColumn], m.values[0], +1);
        continue;
      }
      const StoredMessage& old = stored[found->second];
      if (old.values == m.values) continue;
      if (old.values[kAttachmentsColumn] != m.values[kAttachmentsColumn]) {
        delta.apply(old.values[kAttachmentsColumn], old.values[0], -1);
        delta.apply(m.values[kAttachmentsColumn], m.values[0], +1);
      }
      std::vector<SqlValue> update(m.values.begin() + 1, m.values.end());
      update.push_back(m.values[0]);
      connection().run(
          "UPDATE ai_messages SET conversation_id = ?, role = ?, content = ?, reasoning = ?, status = ?, "
          "provider_id = ?, model_id = ?, thinking_level = ?, context_mode = ?, permission_mode = ?, "
          "attachment_mode = ?, source_attachment_count = ?, thinking_count = ?, duration_ms = ?, prompt_tokens = ?, "
          "completion_tokens = ?, context_signature = ?, error = ?, attachments_json = ?, created_at = ?, "
          "history_colors_json = ? WHERE id = ?",
          update);
    }
    if (delta.needsRecount) recounted = rebuildAttachmentRefs();
    else applyAttachmentDelta(connection(), delta, database_.nowMillis());
  });
  commitReferences(delta.paths, std::move(recounted));
}

void HistoryAiTablesStore::deleteConversation(const QString& id) {
  AttachmentRefDelta delta;
  std::optional<std::map<QString, std::int64_t>> recounted;
  database_.transaction([&] {
    loadPathCounts();
    {
      auto stmt = connection().prepare("SELECT id, attachments_json FROM ai_messages WHERE conversation_id = ?");
      stmt.bindAll({id});
      while (stmt.step()) delta.apply(stmt.value(1), stmt.value(0), -1);
    }
    connection().run("DELETE FROM ai_messages WHERE conversation_id = ?", {id});
    connection().run("DELETE FROM ai_conversations WHERE id = ?", {id});
    if (delta.needsRecount) recounted = rebuildAttachmentRefs();
    else applyAttachmentDelta(connection(), delta, database_.nowMillis());
  });
  commitReferences(delta.paths, std::move(recounted));
}

void HistoryAiTablesStore::loadPathCounts() {
  if (!pathCounts_) pathCounts_ = rebuildAttachmentRefs();
}

void HistoryAiTablesStore::commitReferences(const std::map<QString, std::int64_t>& paths,
                                         std::optional<std::map<QString, std::int64_t>> recounted) {
  if (recounted) {
    pathCounts_ = std::move(recounted);
    return;
  }
  if (!pathCounts_) return;
  for (const auto& [path, change] : paths) {
    auto& count = (*pathCounts_)[path];
    count += change;
    if (count <= 0) pathCounts_->erase(path);
  }
}

std::map<QString, std::int64_t> HistoryAiTablesStore::rebuildAttachmentRefs() {
  AttachmentRefDelta counted;
  {
    auto stmt = connection().prepare("SELECT id, attachments_json FROM ai_messages");
    while (stmt.step()) counted.apply(stmt.value(1), stmt.value(0), +1);
  }
  connection().run("UPDATE ai_attachments SET ref_count = 0");
  const auto now = database_.nowMillis();
  for (const QString& sha : counted.order) {
    const AttachmentRefDelta::Sha& e = counted.shas.at(sha);
    connection().run(
        "INSERT INTO ai_attachments (sha256, relative_path, byte_size, ref_count, created_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(sha256) DO UPDATE SET relative_path = excluded.relative_path, byte_size = excluded.byte_size, "
        "ref_count = excluded.ref_count;",
        {sha, e.relativePath, e.byteSize, e.change, now});
  }
  connection().run("DELETE FROM ai_attachments WHERE ref_count = 0");
  return counted.paths;
}

std::vector<Json> HistoryAiTablesStore::loadConversations() {
  std::lock_guard lock(connection().mutex());
  std::vector<Json> conversations;
  {
    auto stmt = connection().prepare("SELECT * FROM ai_conversations ORDER BY updated_at DESC;");
    while (stmt.step()) {
      Json c = Json::object();
      c["id"] = sqlToJson(stmt.value("id"));
      c["title"] = sqlToJson(stmt.value("title"));
      c["mode"] = sqlToJson(stmt.value("mode"));
      c["createdAt"] = sqlToJson(stmt.value("created_at"));
      c["updatedAt"] = sqlToJson(stmt.value("updated_at"));
      conversations.push_back(std::move(c));
    }
  }
  for (auto& c : conversations) {
    Json list = Json::array();
    for (auto& m : loadMessages(QString::fromStdString(c["id"].get<std::string>()))) list.push_back(std::move(m));
    c["messages"] = std::move(list);
  }
  return conversations;
}

std::vector<Json> HistoryAiTablesStore::loadMessages(const QString& conversationId) {
  std::lock_guard lock(connection().mutex());
  auto stmt = connection().prepare(
      "SELECT * FROM ai_messages WHERE conversation_id = ? ORDER BY created_at ASC, rowid ASC;");
  stmt.bindAll({conversationId});
  std::vector<Json> rows;
  while (stmt.step()) rows.push_back(rowToJson(stmt));
  return rows;
}

std::vector<QString> HistoryAiTablesStore::attachmentPaths() {
  if (!pathCounts_) database_.transaction([&] { loadPathCounts(); });
  std::vector<QString> paths;
  paths.reserve(pathCounts_->size());
  for (const auto& [path, count] : *pathCounts_) paths.push_back(path);
  return paths;
}

}  // namespace app
