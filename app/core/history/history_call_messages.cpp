#include "app/core/history/history_call_messages.h"

#include <stdexcept>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_record_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

// The fixed replies: one member, true.
Json flag(const char* key, bool value) {
  Json out = Json::object();
  out[key] = value;
  return out;
}

}  // namespace

HistoryQueryResult decodeHistorySearchReply(const Json& reply) {
  if (!reply.is_object()) throw std::runtime_error("历史窗口未返回搜索结果");
  return historyQueryResultFromJson(reply);
}

HistoryDeleteRequest decodeHistoryDeleteRequest(const Json& payload) {
  return {.recordIds = common::textElements(payload, "recordIds")};
}

Json encodeHistoryDeleteRequest(const HistoryDeleteRequest& request) {
  Json ids = Json::array();
  for (const QString& id : request.recordIds) ids.push_back(id.toStdString());
  Json payload = Json::object();
  payload["recordIds"] = std::move(ids);
  return payload;
}

HistoryDeleteReply decodeHistoryDeleteReply(const Json& reply) { return {.deleted = common::isTrue(reply, "deleted")}; }
Json encodeHistoryDeleteReply(const HistoryDeleteReply& reply) { return flag("deleted", reply.deleted); }
HistoryClearReply decodeHistoryClearReply(const Json& reply) { return {.cleared = common::isTrue(reply, "cleared")}; }
Json encodeHistoryClearReply(const HistoryClearReply& reply) { return flag("cleared", reply.cleared); }
HistoryIndexStarted decodeHistoryIndexStarted(const Json& reply) { return {.started = common::isTrue(reply, "started")}; }
Json encodeHistoryIndexStarted(const HistoryIndexStarted& reply) { return flag("started", reply.started); }
HistoryIndexCancelled decodeHistoryIndexCancelled(const Json& reply) {
  return {.cancelled = common::isTrue(reply, "cancelled")};
}
Json encodeHistoryIndexCancelled(const HistoryIndexCancelled& reply) { return flag("cancelled", reply.cancelled); }

HistoryChangedNotice decodeHistoryChangedNotice(const Json& payload) {
  HistoryChangedNotice notice;
  notice.recordId = common::textOf(payload, "recordId");
  if (notice.recordId) notice.recordRevision = common::integerOf(payload, "recordRevision").value_or(0);
  return notice;
}

Json encodeHistoryChangedNotice(const HistoryChangedNotice& notice) {
  if (!notice.recordId) return Json::object();
  return Json{{"recordId", notice.recordId->toStdString()}, {"recordRevision", notice.recordRevision}};
}

HistoryOpenRequest decodeHistoryOpenRequest(const Json& payload) { return {.recordId = historyRecordIdOf(payload, true)}; }

Json encodeHistoryOpenRequest(const HistoryOpenRequest& request) {
  Json payload = Json::object();
  payload["recordId"] = request.recordId.toStdString();
  return payload;
}

HistoryOpenReply decodeHistoryOpenReply(const Json& reply) {
  HistoryOpenReply opened;
  if (const std::optional<QString> target = common::textOf(reply, "target"))
    opened.target = desktopWindowKindFromName(*target).value_or(opened.target);
  opened.recordId = common::textOf(reply, "recordId").value_or(QString());
  return opened;
}

Json encodeHistoryOpenReply(const HistoryOpenReply& reply) {
  Json out = Json::object();
  out["opened"] = true;
  out["target"] = desktopWindowKindName(reply.target).toStdString();
  out["recordId"] = reply.recordId.toStdString();
  return out;
}

SettingsOpened decodeSettingsOpened(const Json& reply) { return {.opened = common::isTrue(reply, "opened")}; }
Json encodeSettingsOpened(const SettingsOpened& reply) { return flag("opened", reply.opened); }

AiChatDeleteRequest decodeAiChatDeleteRequest(const Json& payload) { return {.id = common::readText(payload, "id")}; }
Json encodeAiChatDeleteRequest(const AiChatDeleteRequest& request) { return Json{{"id", request.id.toStdString()}}; }
AiChatDeleteReply decodeAiChatDeleteReply(const Json& reply) { return {.deleted = common::isTrue(reply, "deleted")}; }
Json encodeAiChatDeleteReply(const AiChatDeleteReply& reply) { return flag("deleted", reply.deleted); }

AiChatLoadReply takeAiChatLoadReply(Json&& reply) {
  AiChatLoadReply read;
  if (!reply.is_object()) return read;
  const auto list = reply.find("conversations");
  if (list == reply.end() || !list->is_array()) return read;
  for (const Json& element : *list) {
    if (!element.is_object()) throw std::runtime_error("aiChat.loadRequested: a stored conversation is not a map");
  }
  read.conversations = std::move(*list);
  return read;
}

Json giveAiChatLoadReply(AiChatLoadReply&& reply) {
  Json out = Json::object();
  out["conversations"] = std::move(reply.conversations);
  return out;
}

AiChatSaveRequest takeAiChatSaveRequest(Json&& payload) { return {.conversation = std::move(payload)}; }
Json giveAiChatSaveRequest(AiChatSaveRequest&& request) { return std::move(request.conversation); }
AiChatSaveReply decodeAiChatSaveReply(const Json& reply) { return {.saved = common::isTrue(reply, "saved")}; }
Json encodeAiChatSaveReply(const AiChatSaveReply& reply) { return flag("saved", reply.saved); }

}  // namespace app
