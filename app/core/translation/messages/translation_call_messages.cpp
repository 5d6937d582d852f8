#include "app/core/translation/messages/translation_call_messages.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/translation/catalog/requested_translation_model.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

std::string utf8(const QString& text) { return text.toStdString(); }

template <class T>
std::vector<T> mapItems(const Json* list, T (*decode)(const Json&)) {
  std::vector<T> items;
  if (list)
    for (const Json& item : *list)
      if (item.is_object()) items.push_back(decode(item));
  return items;
}

TranslationPairStatus pairFrom(const Json& pair) {
  return {.pair = {.sourceLabel = textOf(pair, "source").value_or(QString()),
                   .targetLabel = textOf(pair, "target").value_or(QString())},
          .available = common::boolOf(pair, "available").value_or(false),
          .installed = common::boolOf(pair, "installed").value_or(false),
          .direct = common::boolOf(pair, "direct").value_or(false)};
}

TranslationQualityProfile profileNamed(const QString& name) { return TranslationModelCatalog::parseProfile(name); }

Json singleKey(const char* key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  return out;
}

}  // namespace

TranslationCancelRequest decodeTranslationCancelRequest(const Json& payload) {
  const std::optional<QString> id = common::nonEmptyText(payload, "requestId");
  if (!id) throw ChannelError(QStringLiteral("TRANSLATION_BAD_REQUEST_ID"), QString());
  return {.requestId = *id};
}

Json encodeTranslationCancelRequest(const TranslationCancelRequest& request) {
  return Json{{"requestId", utf8(request.requestId)}};
}

TranslationCancelReply decodeTranslationCancelReply(const Json& reply) {
  return {.cancelled = common::boolOf(reply, "cancelled").value_or(false)};
}

Json encodeTranslationCancelReply(const TranslationCancelReply& reply) { return singleKey("cancelled", reply.cancelled); }

TranslationPairsRequest decodeTranslationPairsRequest(const Json& payload) {
  const std::optional<QString> profile = textOf(payload, "profile");
  return {.profile = profile ? std::optional(profileNamed(*profile)) : std::nullopt};
}

Json encodeTranslationPairsRequest(const TranslationPairsRequest& request) {
  Json payload = Json::object();
  if (request.profile) payload["profile"] = utf8(translationProfileName(*request.profile));
  return payload;
}

TranslationPairsReply decodeTranslationPairsReply(const Json& reply) {
  return {.pairs = mapItems(common::arrayOf(reply, "pairs"), &pairFrom)};
}

Json encodeTranslationPairsReply(const TranslationPairsReply& reply) {
  Json list = Json::array();
  for (const TranslationPairStatus& status : reply.pairs)
    list.push_back(Json{{"source", utf8(status.pair.sourceLabel)},
                        {"target", utf8(status.pair.targetLabel)},
                        {"via", nullptr},
                        {"available", status.available},
                        {"installed", status.installed},
                        {"direct", status.direct}});
  return singleKey("pairs", std::move(list));
}

TranslationProfilesReply decodeTranslationProfilesReply(const Json& reply) {
  TranslationProfilesReply out;
  if (const Json* list = common::arrayOf(reply, "profiles"))
    for (const Json& entry : *list)
      if (const std::optional<QString> code = textOf(entry, "code"))
        out.profiles.push_back({.profile = profileNamed(*code),
                                .specVerified = common::boolOf(entry, "specVerified").value_or(false),
                                .installed = common::boolOf(entry, "installed").value_or(false)});
  return out;
}

Json encodeTranslationProfilesReply(const TranslationProfilesReply& reply) {
  Json list = Json::array();
  for (const TranslationProfileStatus& status : reply.profiles) {
    Json entry = Json::object();
    entry["code"] = utf8(translationProfileName(status.profile));
    entry["modelId"] = requestedTranslationModelIdFor(status.profile);
    entry["specVerified"] = status.specVerified;
    entry["installed"] = status.installed;
    entry["available"] = status.specVerified;
    list.push_back(std::move(entry));
  }
  return singleKey("profiles", std::move(list));
}

TranslationModelStatusEntry decodeTranslationModelStatusEntry(const Json& entry) {
  return {.modelId = textOf(entry, "modelId"),
          .id = textOf(entry, "id"),
          .installed = common::boolOf(entry, "installed"),
          .downloadState = textOf(entry, "downloadState"),
          .progress = common::finiteNumberOf(entry, "progress"),
          .remainingSeconds = common::finiteNumberOf(entry, "remainingSeconds"),
          .errorCode = textOf(entry, "errorCode"),
          .errorMessage = textOf(entry, "errorMessage")};
}

TranslationModelsReply decodeTranslationModelsReply(const Json& reply) {
  return {.models = mapItems(common::arrayOf(reply, "models"), &decodeTranslationModelStatusEntry), .wireMap = reply};
}

Json encodeTranslationModelsReply(const TranslationModelsReply& reply) { return reply.wireMap; }

TranslationModelRequest decodeTranslationModelRequest(const Json& payload) {
  const std::optional<QString> id = common::nonBlankText(payload, "modelId");
  if (!id) throw ChannelError(QStringLiteral("TRANSLATION_BAD_MODEL_ID"), QString());
  return {.modelId = *id};
}

Json encodeTranslationModelRequest(const TranslationModelRequest& request) {
  return Json{{"modelId", utf8(request.modelId)}};
}

TranslationModelAccepted decodeTranslationModelAccepted(const Json& reply) {
  return {.accepted = common::boolOf(reply, "accepted").value_or(false)};
}

Json encodeTranslationModelAccepted(const TranslationModelAccepted& reply) { return singleKey("accepted", reply.accepted); }

TranslationPrefetchRequest decodeTranslationPrefetchRequest(const Json& payload) {
  return {.modelId = textOf(payload, "modelId")};
}

Json encodeTranslationPrefetchRequest(const TranslationPrefetchRequest& request) {
  Json payload = Json::object();
  if (request.modelId) payload["modelId"] = utf8(*request.modelId);
  return payload;
}

TranslationPrefetchOutcome decodeTranslationPrefetchReply(const Json& reply) {
  if (textOf(reply, "code") == QStringLiteral("packageMissing")) return {};
  return {.installed = true,
          .filesPresent = common::boolOf(reply, "ok").value_or(false),
          .modelId = textOf(reply, "modelId").value_or(QString())};
}

Json encodeTranslationPrefetchReply(const TranslationPrefetchOutcome& outcome) {
  if (!outcome.installed) return Json{{"ok", false}, {"code", "packageMissing"}, {"stage", "disk"}};
  return Json{{"ok", outcome.filesPresent}, {"stage", "disk"}, {"modelId", utf8(outcome.modelId)}};
}

}  // namespace app
