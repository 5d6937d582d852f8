#include "app/features/translation/translation_gateway_messages.h"

#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

TranslationModelStatusEntry modelFrom(const Json& entry) {
  return {.modelId = textOf(entry, "modelId"),
          .id = textOf(entry, "id"),
          .installed = common::boolOf(entry, "installed"),
          .downloadState = textOf(entry, "downloadState"),
          .progress = common::finiteNumberOf(entry, "progress"),
          .remainingSeconds = common::finiteNumberOf(entry, "remainingSeconds"),
          .errorCode = textOf(entry, "errorCode"),
          .errorMessage = textOf(entry, "errorMessage")};
}

TranslationPairStatus pairFrom(const Json& pair) {
  return {.source = textOf(pair, "source").value_or(QString()),
          .target = textOf(pair, "target").value_or(QString()),
          .installed = common::boolOf(pair, "installed").value_or(false),
          .available = common::boolOf(pair, "available").value_or(false)};
}

TranslationProfileStatus profileFrom(const Json& profile) {
  return {.code = textOf(profile, "code"), .installed = common::boolOf(profile, "installed").value_or(false)};
}

// The map items of a list, decoded; none when there is no list.
template <class T>
std::vector<T> mapItems(const Json* list, T (*decode)(const Json&)) {
  std::vector<T> items;
  if (list)
    for (const Json& item : *list)
      if (item.is_object()) items.push_back(decode(item));
  return items;
}

}  // namespace

QCoro::Task<Json> sendTranslationMessage(const TranslationMessageCall& call, MessageName method, Json payload,
                                         QString requestId) {
  return sendEnvelopedMessage(call, DesktopWindowKind::translation, method, std::move(payload), std::move(requestId));
}

std::vector<TranslationModelStatusEntry> decodeTranslationModelList(const Json& reply) {
  return mapItems(common::arrayOf(reply, "models"), &modelFrom);
}

std::vector<TranslationPairStatus> decodeTranslationPairList(const Json& reply) { return mapItems(common::arrayOf(reply, "pairs"), &pairFrom); }

std::vector<TranslationProfileStatus> decodeTranslationProfileList(const Json& reply) {
  return mapItems(common::arrayOf(reply, "profiles"), &profileFrom);
}

TranslationModelStatusUpdate decodeTranslationStatusChanged(const Json& payload) {
  TranslationModelStatusUpdate update;
  if (const Json* models = common::arrayOf(payload, "models"))
    update.models = mapItems(models, &modelFrom);
  else
    update.change = modelFrom(payload);
  update.asksForRefresh = !payload.contains("models") && !payload.contains("downloadState");
  return update;
}

}  // namespace app
