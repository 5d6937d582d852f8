#include "app/core/translation/service/translation_messages.h"

#include "app/core/foundation/messaging/message_registry.h"
#include "app/core/foundation/messaging/model_action_handler.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

class ServiceTarget : public TranslationMessageTarget {
 public:
  explicit ServiceTarget(TranslationInferenceService& service) : service_(service) {}
  QCoro::Task<Json> translate(Json payload) override { return service_.translate(std::move(payload)); }
  QCoro::Task<Json> prewarm(Json payload) override { return service_.prewarm(std::move(payload)); }
  QCoro::Task<Json> prefetch(Json payload) override { return service_.prefetch(std::move(payload)); }
  QCoro::Task<void> cancel(QString requestId) override { return service_.cancel(std::move(requestId)); }
  QCoro::Task<Json> pairs(std::optional<QString> profile) override { return service_.pairsStatus(std::move(profile)); }
  QCoro::Task<Json> profiles() override { return service_.profilesStatus(); }

 private:
  TranslationInferenceService& service_;
};

// Built outside the coroutines: this compiler mishandles braced maps inside them.
Json singleKey(const char* key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  return out;
}

}  // namespace

Json translationModelsStatus(const Json& rows) {
  Json models = Json::array();
  for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates()) {
    const std::string id = spec.modelId().toStdString();
    Json entry = Json::object();
    if (rows.is_array()) {
      for (const Json& row : rows)
        if (row.is_object() && row.value("id", std::string()) == id) entry = row;
    }
    entry["modelId"] = id;
    entry["profile"] = translationProfileName(spec.profile()).toStdString();
    entry["displayName"] = spec.displayName().toStdString();
    entry["capabilities"] = spec.capabilities().toJson();
    models.push_back(std::move(entry));
  }
  return models;
}

void registerTranslationModelMessages(MessageRegistry& registry, TranslationModelActions actions) {
  const auto rows = actions.rows;
  registry.add(QStringLiteral("translation.modelsRequested"), [rows](MessageContext) -> QCoro::Task<Json> {
    Json current = Json::array();
    if (rows) current = co_await rows();
    co_return singleKey("models", translationModelsStatus(current));
  });
  const auto modelMessage = [](ModelActionMessage::Action action, bool awaitCompletion) {
    return modelActionHandler({.action = std::move(action),
                               .idKey = "modelId",
                               .badIdCode = "TRANSLATION_BAD_MODEL_ID",
                               .unavailableCode = "TRANSLATION_MODEL_SERVICE_UNAVAILABLE",
                               .logTag = "translation-model-action",
                               .awaitCompletion = awaitCompletion});
  };
  registry.add(QStringLiteral("translation.modelDownloadRequested"), modelMessage(actions.install, false));
  registry.add(QStringLiteral("translation.modelRetryRequested"), modelMessage(actions.install, false));
  registry.add(QStringLiteral("translation.modelCancelRequested"), modelMessage(actions.cancel, false));
  registry.add(QStringLiteral("translation.modelUninstallRequested"), modelMessage(actions.uninstall, true));
}

std::shared_ptr<TranslationMessageTarget> translationMessageTarget(TranslationInferenceService& service) {
  return std::make_shared<ServiceTarget>(service);
}

void registerTranslationMessages(MessageRegistry& registry, std::shared_ptr<TranslationMessageTarget> target) {
  registry.add(QStringLiteral("translation.translateRequested"),
               [target](MessageContext call) { return target->translate(std::move(call.payload)); });
  registry.add(QStringLiteral("translation.prewarmRequested"),
               [target](MessageContext call) { return target->prewarm(std::move(call.payload)); });
  registry.add(QStringLiteral("translation.filePrefetchRequested"),
               [target](MessageContext call) { return target->prefetch(std::move(call.payload)); });
  registry.add(QStringLiteral("translation.cancelRequested"), [target](MessageContext call) -> QCoro::Task<Json> {
    const auto id = common::textOf(call.payload, "requestId");
    if (!id || id->isEmpty()) throw ChannelError(QStringLiteral("TRANSLATION_BAD_REQUEST_ID"), QString());
    co_await target->cancel(*id);
    co_return singleKey("cancelled", true);
  });
  registry.add(QStringLiteral("translation.pairsRequested"), [target](MessageContext call) -> QCoro::Task<Json> {
    std::optional<QString> profile = common::textOf(call.payload, "profile");
    Json pairs = co_await target->pairs(std::move(profile));
    co_return singleKey("pairs", std::move(pairs));
  });
  registry.add(QStringLiteral("translation.profilesRequested"), [target](MessageContext) -> QCoro::Task<Json> {
    Json profiles = co_await target->profiles();
    co_return singleKey("profiles", std::move(profiles));
  });
}

}  // namespace app
