#include "app/core/history/history_database.h"

#include <map>

#include "app/core/history/history_errors.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::jsonTruncated;
using common::truncatedNumber;

namespace {

using common::Json;

SqlValue jsonToSql(const Json& row, const char* key, SqlValue missing = {}) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return missing;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_boolean()) return std::int64_t{it->get<bool>() ? 1 : 0};
  if (it->is_number_integer() || it->is_number_float()) {
    if (it->is_number_float()) {
      const double d = it->get<double>();
      if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
      return d;
    }
    return *truncatedNumber(*it, key);
  }
  throw common::JsonTypeError(key, "string or number", common::jsonTypeName(*it));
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

}  // namespace

void HistoryDatabase::saveAiConversation(const Json& conversation, const std::vector<Json>& messages) {
  const auto idIt = conversation.find("id");
  if (idIt == conversation.end() || !idIt->is_string()) {
    throw common::JsonTypeError("id", "string", idIt == conversation.end() ? "missing" : common::jsonTypeName(*idIt));
  }
  const SqlValue id = QString::fromStdString(idIt->get<std::string>());
  const SqlValue title = jsonToSql(conversation, "title");
  const SqlValue mode = jsonToSql(conversation, "mode");
  const SqlValue updatedAt = jsonToSql(conversation, "updatedAt");
  std::set<QString> referenced;
  transaction([&] {
    connection_.run(
        "INSERT INTO ai_conversations (id, title, mode, created_at, updated_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET title = ?, mode = ?, updated_at = ?;",
        {id, title, mode, jsonToSql(conversation, "createdAt"), updatedAt, title, mode, updatedAt});
    connection_.run("DELETE FROM ai_messages WHERE conversation_id = ?", {id});
    for (const Json& m : messages) {
      connection_.run(
          "INSERT INTO ai_messages (id, conversation_id, role, content, reasoning, status, provider_id, model_id, "
          "thinking_level, context_mode, permission_mode, attachment_mode, source_attachment_count, thinking_count, "
          "duration_ms, prompt_tokens, completion_tokens, context_signature, error, attachments_json, created_at, "
          "history_colors_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {jsonToSql(m, "id"), id, jsonToSql(m, "role"), jsonToSql(m, "content"), jsonToSql(m, "reasoning"),
           jsonToSql(m, "status"), jsonToSql(m, "providerId"), jsonToSql(m, "modelId"),
           jsonToSql(m, "thinkingLevel"), jsonToSql(m, "contextMode"), jsonToSql(m, "permissionMode"),
           jsonToSql(m, "attachmentMode"), jsonToSql(m, "sourceAttachmentCount", std::int64_t{0}),
           jsonToSql(m, "thinkingCount", std::int64_t{0}), jsonToSql(m, "durationMs"), jsonToSql(m, "promptTokens"),
           jsonToSql(m, "completionTokens"), jsonToSql(m, "contextSignature"), jsonToSql(m, "error"),
           jsonToSql(m, "attachmentsJson", QStringLiteral("[]")), jsonToSql(m, "createdAt"),
           jsonToSql(m, "historyColorsJson", QStringLiteral("[]"))});
    }
    referenced = rebuildAiAttachmentRefs();
  });
  aiReferencedPaths_ = std::move(referenced);
}

void HistoryDatabase::deleteAiConversation(const QString& id) {
  std::set<QString> referenced;
  transaction([&] {
    connection_.run("DELETE FROM ai_messages WHERE conversation_id = ?", {id});
    connection_.run("DELETE FROM ai_conversations WHERE id = ?", {id});
    referenced = rebuildAiAttachmentRefs();
  });
  aiReferencedPaths_ = std::move(referenced);
}

std::set<QString> HistoryDatabase::rebuildAiAttachmentRefs() {
  struct Entry {
    std::int64_t count = 0;
    QString relativePath;
    std::int64_t byteSize = 0;
  };
  std::vector<QString> order;
  std::map<QString, Entry> entries;
  std::set<QString> referenced;
  {
    auto stmt = connection_.prepare("SELECT id, attachments_json FROM ai_messages");
    while (stmt.step()) {
      const SqlValue raw = stmt.value(1);
      const auto* text = std::get_if<QString>(&raw);
      // One bad stored list must not lock every later save: it counts as no attachments.
      if (!text) {
        common::debugLog("history", QStringLiteral("AI attachments_json is not text (message %1); counted as empty")
                                        .arg(optionalText(stmt.value(0), "id").value_or(QString())));
        continue;
      }
      const auto list = common::parseJson(text->toStdString());
      if (!list || !list->is_array()) {
        common::debugLog("history", QStringLiteral("AI attachments_json is not an array (message %1); counted as empty")
                                        .arg(optionalText(stmt.value(0), "id").value_or(QString())));
        continue;
      }
      for (const Json& element : *list) {
        if (!element.is_object()) continue;
        const auto sha = element.find("managedSha256");
        const auto rel = element.find("managedRelativePath");
        if (sha == element.end() || rel == element.end() || !sha->is_string() || !rel->is_string() ||
            sha->get<std::string>().empty() || rel->get<std::string>().empty()) {
          continue;
        }
        const QString key = QString::fromStdString(sha->get<std::string>());
        auto [it, inserted] = entries.try_emplace(key);
        if (inserted) order.push_back(key);
        it->second.count += 1;
        it->second.relativePath = QString::fromStdString(rel->get<std::string>());
        referenced.insert(it->second.relativePath);
        it->second.byteSize = jsonTruncated(element, "managedByteSize").value_or(0);
      }
    }
  }
  connection_.run("UPDATE ai_attachments SET ref_count = 0");
  const auto now = nowMillis();
  for (const QString& sha : order) {
    const Entry& e = entries[sha];
    connection_.run(
        "INSERT INTO ai_attachments (sha256, relative_path, byte_size, ref_count, created_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(sha256) DO UPDATE SET relative_path = excluded.relative_path, byte_size = excluded.byte_size, "
        "ref_count = excluded.ref_count;",
        {sha, e.relativePath, e.byteSize, e.count, now});
  }
  connection_.run("DELETE FROM ai_attachments WHERE ref_count = 0");
  return referenced;
}

std::vector<Json> HistoryDatabase::loadAiConversations() {
  std::lock_guard lock(connection_.mutex());
  std::vector<Json> conversations;
  {
    auto stmt = connection_.prepare("SELECT * FROM ai_conversations ORDER BY updated_at DESC;");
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
    for (auto& m : loadAiMessages(QString::fromStdString(c["id"].get<std::string>()))) list.push_back(std::move(m));
    c["messages"] = std::move(list);
  }
  return conversations;
}

std::vector<Json> HistoryDatabase::loadAiMessages(const QString& conversationId) {
  std::lock_guard lock(connection_.mutex());
  auto stmt = connection_.prepare(
      "SELECT * FROM ai_messages WHERE conversation_id = ? ORDER BY created_at ASC, rowid ASC;");
  stmt.bindAll({conversationId});
  std::vector<Json> rows;
  while (stmt.step()) rows.push_back(rowToJson(stmt));
  return rows;
}

std::vector<QString> HistoryDatabase::aiAttachmentPaths() {
  if (!aiReferencedPaths_) {
    std::set<QString> referenced;
    transaction([&] { referenced = rebuildAiAttachmentRefs(); });
    aiReferencedPaths_ = std::move(referenced);
  }
  return {aiReferencedPaths_->begin(), aiReferencedPaths_->end()};
}

}  // namespace app
