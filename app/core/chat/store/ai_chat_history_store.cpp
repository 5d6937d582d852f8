#include "app/core/chat/store/ai_chat_history_store.h"

#include <cmath>
#include <set>
#include <string_view>
#include <unordered_set>

#include "app/core/chat/store/ai_chat_contract_failure.h"
#include "app/core/chat/store/chat_date_time.h"
#include "app/core/history/history_database.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {
namespace {

using common::Json;

constexpr const char* kLogName = "tolvane.ai_chat";

// The message keys stored as they are, with the column each one fills.
constexpr std::pair<const char*, const char*> kPlainColumns[] = {
    {"id", "id"},
    {"role", "role"},
    {"content", "content"},
    {"reasoning", "reasoning"},
    {"status", "status"},
    {"providerId", "provider_id"},
    {"modelId", "model_id"},
    {"thinkingLevel", "thinking_level"},
    {"contextMode", "context_mode"},
    {"permissionMode", "permission_mode"},
    {"attachmentMode", "attachment_mode"},
    {"sourceAttachmentCount", "source_attachment_count"},
    {"thinkingCount", "thinking_count"},
    {"durationMs", "duration_ms"},
    {"promptTokens", "prompt_tokens"},
    {"completionTokens", "completion_tokens"},
    {"contextSignature", "context_signature"},
    {"error", "error"},
};

const std::unordered_set<std::string_view>& plainKeys() {
  static const std::unordered_set<std::string_view> keys = [] {
    std::unordered_set<std::string_view> names;
    for (const auto& [key, column] : kPlainColumns) names.insert(key);
    return names;
  }();
  return keys;
}

[[noreturn]] void refuse(const QString& message) { throw AiChatContractFailure(message); }

std::int64_t toMillis(const Json* value, std::int64_t now) {
  if (!value) return now;
  if (value->is_number_integer()) return value->is_number_unsigned() ? static_cast<std::int64_t>(value->get<std::uint64_t>())
                                                                     : value->get<std::int64_t>();
  if (value->is_number_float()) {
    const double d = value->get<double>();
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(std::trunc(d)) : now;
  }
  if (value->is_string()) {
    if (const auto date = ChatDateTime::fromText(QString::fromStdString(value->get<std::string>()))) {
      return date->millisSinceEpoch();
    }
  }
  return now;
}

Json dateText(const Json* millis) {
  if (!millis || !millis->is_number()) return nullptr;
  const auto value = common::truncatedNumber(*millis, "created_at");
  return ChatDateTime::fromMillis(*value).toText().toStdString();
}

// A stored JSON list text, or none when the value is not text holding a list.
std::optional<Json> storedList(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  auto parsed = common::parseJson(value->get<std::string>());
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return parsed;
}

// Both missing, or both there and equal.
bool sameMember(const Json* left, const Json* right) {
  if (!left || !right) return !left && !right;
  return *left == *right;
}

}  // namespace

AiChatHistoryStore::AiChatHistoryStore(HistoryDatabase& database, AiAttachmentStore attachments,
                                       const common::Clock& clock)
    : database_(database), attachments_(std::move(attachments)), clock_(clock) {}

void AiChatHistoryStore::initialize() {
  if (initialized_) return;
  attachments_.initialize();
  initialized_ = true;
}

void AiChatHistoryStore::ensureInitialized() {
  if (!initialized_) initialize();
}

std::vector<AiChatHistoryStore::NormalizedMessage> AiChatHistoryStore::normalize(const Json& conversation) const {
  if (!common::nonBlankText(conversation, "id") || !common::textOf(conversation, "title") ||
      !common::nonBlankText(conversation, "mode")) {
    refuse(QStringLiteral("会话 ID、标题和模式必须是非空字符串"));
  }
  const Json* messages = common::memberOf(conversation, "messages");
  if (!messages || !messages->is_array()) refuse(QStringLiteral("会话消息必须是数组"));
  std::vector<NormalizedMessage> normalized;
  normalized.reserve(messages->size());
  std::set<std::string> ids;
  for (const Json& message : *messages) {
    if (!message.is_object()) continue;
    if (!common::nonBlankText(message, "id")) refuse(QStringLiteral("消息 ID 不能为空"));
    const std::string& id = message["id"].get_ref<const std::string&>();
    if (!ids.insert(id).second) refuse(QStringLiteral("消息 ID 重复：") + QString::fromStdString(id));
    if (!common::textOf(message, "role") || !common::textOf(message, "content"))
      refuse(QStringLiteral("消息 role/content 类型错误"));
    Json attachments = Json::array();
    if (const Json* list = common::memberOf(message, "attachments"); list && list->is_array()) {
      for (const Json& entry : *list) {
        if (entry.is_object()) attachments.push_back(attachments_.materialize(entry));
      }
    }
    normalized.push_back({&message, std::move(attachments)});
  }
  return normalized;
}

std::int64_t AiChatHistoryStore::millisOf(const Json* value, std::int64_t now) const {
  if (!value || !value->is_string()) return toMillis(value, now);
  // The same texts come back with every save of a conversation; parsing local times is slow.
  const std::string& text = value->get_ref<const std::string&>();
  if (const auto cached = dateMillis_.find(text); cached != dateMillis_.end()) return cached->second;
  const auto date = ChatDateTime::fromText(QString::fromStdString(text));
  if (!date) return now;
  if (dateMillis_.size() >= kDateCacheLimit) dateMillis_.clear();
  dateMillis_.emplace(text, date->millisSinceEpoch());
  return date->millisSinceEpoch();
}

std::vector<Json> AiChatHistoryStore::messageRows(const std::vector<NormalizedMessage>& messages) const {
  const std::int64_t now = clock_.wallMillis();
  std::vector<Json> rows;
  rows.reserve(messages.size());
  for (const NormalizedMessage& normalized : messages) {
    Json row = Json::object();
    const Json* colors = nullptr;
    const Json* createdAt = nullptr;
    // One pass over the message: ordered maps find keys by a linear search.
    for (const auto& [key, value] : normalized.message->items()) {
      if (key == "historyColors") colors = &value;
      else if (key == "createdAt") createdAt = &value;
      else if (plainKeys().count(key)) row[key] = value;
    }
    row["attachmentsJson"] = common::writeJson(normalized.attachments);
    row["historyColorsJson"] = colors && !colors->is_null() ? common::writeJson(*colors) : std::string("[]");
    row["createdAt"] = millisOf(createdAt, now);
    rows.push_back(std::move(row));
  }
  return rows;
}

void AiChatHistoryStore::saveConversation(const Json& conversation) {
  ensureInitialized();
  const std::vector<NormalizedMessage> messages = normalize(conversation);
  const std::int64_t now = clock_.wallMillis();
  const Json row = {{"id", conversation["id"]},
                    {"title", conversation["title"]},
                    {"mode", conversation["mode"]},
                    {"createdAt", millisOf(common::memberOf(conversation, "createdAt"), now)},
                    {"updatedAt", millisOf(common::memberOf(conversation, "updatedAt"), now)}};
  database_.aiTables().saveConversation(row, messageRows(messages));
  cleanupOrphans();
}

Json AiChatHistoryStore::restoreMessage(const Json& row, bool& rewrite) const {
  Json message = Json::object();
  for (const auto& [key, column] : kPlainColumns) {
    const Json* value = common::memberOf(row, column);
    message[key] = value ? *value : Json();
  }
  Json attachments = Json::array();
  const Json* raw = common::memberOf(row, "attachments_json");
  const std::optional<Json> stored = raw && raw->is_string() ? storedList(raw) : std::optional<Json>(Json::array());
  if (!stored) rewrite = true;
  for (const Json& entry : stored.value_or(Json::array())) {
    if (!entry.is_object()) {
      rewrite = true;
      continue;
    }
    Json restored = common::textOf(entry, "managedRelativePath") ? attachments_.restore(entry) : attachments_.materialize(entry);
    for (const char* key : {"managedRelativePath", "path", "missing"})
      if (!sameMember(common::memberOf(restored, key), common::memberOf(entry, key))) rewrite = true;
    attachments.push_back(std::move(restored));
  }
  message["attachments"] = std::move(attachments);
  message["historyColors"] = storedList(common::memberOf(row, "history_colors_json")).value_or(Json::array());
  message["createdAt"] = dateText(common::memberOf(row, "created_at"));
  return message;
}

std::vector<Json> AiChatHistoryStore::loadConversations() {
  ensureInitialized();
  std::vector<Json> conversations;
  for (const Json& stored : database_.aiTables().loadConversations()) {
    const QString storedId = common::textOf(stored, "id").value_or(QStringLiteral("(无 ID)"));
    // One unreadable conversation must not hide the others: it is skipped and logged.
    if (!common::nonBlankText(stored, "id") || !common::nonBlankText(stored, "mode") || !common::textOf(stored, "title")) {
      common::debugLog(kLogName, QStringLiteral("会话字段缺失或类型错误，已跳过：") + storedId);
      continue;
    }
    const Json* rows = common::memberOf(stored, "messages");
    if (!rows || !rows->is_array()) {
      common::debugLog(kLogName, QStringLiteral("会话消息字段不是数组，已跳过：") + storedId);
      continue;
    }
    bool rewrite = false;
    Json messages = Json::array();
    for (const Json& row : *rows) {
      if (!row.is_object()) continue;
      try {
        messages.push_back(restoreMessage(row, rewrite));
      } catch (const std::exception& e) {
        common::debugLog(kLogName, QStringLiteral("会话 %1 的一条消息无法读取，已跳过：%2")
                                         .arg(storedId, QString::fromUtf8(e.what())));
      }
    }
    Json conversation = {{"id", stored["id"]},
                         {"title", stored["title"]},
                         {"mode", stored["mode"]},
                         {"createdAt", dateText(common::memberOf(stored, "createdAt"))},
                         {"updatedAt", dateText(common::memberOf(stored, "updatedAt"))},
                         {"messages", std::move(messages)}};
    if (rewrite) {
      try {
        saveConversation(conversation);
      } catch (const std::exception& e) {
        // The conversation still loads; the repair is tried again at the next load.
        common::debugLog(kLogName, QStringLiteral("会话 %1 的附件修复未能保存：%2").arg(storedId, QString::fromUtf8(e.what())));
      }
    }
    conversations.push_back(std::move(conversation));
  }
  return conversations;
}

void AiChatHistoryStore::deleteConversation(const QString& id) {
  ensureInitialized();
  if (id.trimmed().isEmpty()) refuse(QStringLiteral("会话 ID 不能为空"));
  database_.aiTables().deleteConversation(id);
  cleanupOrphans();
}

void AiChatHistoryStore::cleanupOrphans() {
  const std::vector<QString> paths = database_.aiTables().attachmentPaths();
  std::set<QString> referenced(paths.begin(), paths.end());
  // Nothing can have become an orphan when no file was written and no reference went.
  if (lastCleanup_ && lastCleanup_->referenced == referenced && lastCleanup_->writes == attachments_.writeCount()) return;
  attachments_.cleanupOrphans(referenced);
  lastCleanup_ = Cleanup{std::move(referenced), attachments_.writeCount()};
}

std::function<std::unique_ptr<AiChatStore>(HistoryDatabase&)> aiChatStoreFactory(QString applicationSupportDirectory) {
  return [root = AiAttachmentStore::defaultRoot(applicationSupportDirectory)](HistoryDatabase& database) {
    return std::make_unique<AiChatHistoryStore>(database, AiAttachmentStore(root));
  };
}

}  // namespace app
