#include "app/core/translation/service/translation_messages.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/messaging/model_action_messages.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_catalog_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/pipelines/translation_pipeline_messages.h"
#include "app/core/translation/pipelines/translation_prefetch_messages.h"
#include "app/core/translation/service/requested_translation_model.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_request_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "app/core/translation/timing/translation_timing_messages.h"
#include "app/core/translation/translation_message_names.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/detached_task.h"
#include "common/log.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

// Built outside the coroutines: this compiler mishandles braced maps inside them.
Json singleKey(const char* key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  return out;
}

Json pairList(const std::vector<TranslationPairStatus>& pairs) {
  Json list = Json::array();
  for (const TranslationPairStatus& status : pairs)
    list.push_back(Json{{"source", status.pair.sourceLabel.toStdString()},
                        {"target", status.pair.targetLabel.toStdString()},
                        {"via", nullptr},
                        {"available", status.available},
                        {"installed", status.installed},
                        {"direct", status.direct}});
  return list;
}

Json profileList(const std::vector<TranslationProfileStatus>& profiles) {
  Json list = Json::array();
  for (const TranslationProfileStatus& status : profiles) {
    Json entry = Json::object();
    entry["code"] = translationProfileName(status.profile).toStdString();
    entry["modelId"] = requestedTranslationModelIdFor(status.profile);
    entry["specVerified"] = status.specVerified;
    entry["installed"] = status.installed;
    entry["available"] = status.specVerified;
    list.push_back(std::move(entry));
  }
  return list;
}

class ServiceTarget : public TranslationMessageTarget {
 public:
  explicit ServiceTarget(TranslationInferenceService& service) : service_(service) {}
  QCoro::Task<Json> translate(Json payload) override {
    TranslationRequest request = decodeTranslationRequest(payload);
    Json reply = encodeTranslationOutcome(co_await service_.translate(std::move(request)));
    recordReply(payload, reply);
    co_return reply;
  }
  QCoro::Task<Json> prewarm(Json payload) override {
    TranslationPrewarmRequest request = decodePrewarmRequest(payload);
    co_return encodePrewarmOutcome(co_await service_.prewarm(std::move(request)));
  }
  QCoro::Task<Json> prefetch(Json payload) override {
    co_return encodePrefetchOutcome(co_await service_.prefetch(decodePrefetchModelId(payload)));
  }
  QCoro::Task<void> cancel(QString requestId) override { return service_.cancel(std::move(requestId)); }
  QCoro::Task<Json> pairs(std::optional<QString> profile) override {
    co_return pairList(co_await service_.pairsStatus(std::move(profile)));
  }
  QCoro::Task<Json> profiles() override { co_return profileList(co_await service_.profilesStatus()); }

 private:
  // The ledger's entry of an answered request; not waited for.
  void recordReply(const Json& request, const Json& reply) const {
    TranslationObservabilityLedger* ledger = service_.ledger();
    if (!ledger) return;
    try {
      common::runDetached(ledger->record(translationLedgerEntry(request, reply, service_.clock())), "translation",
                          QStringLiteral("timing ledger record"));
    } catch (const std::exception& e) {
      common::debugLog("translation", QStringLiteral("ledger entry not built: ") + QString::fromUtf8(e.what()));
    }
  }

  TranslationInferenceService& service_;
};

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
    entry["capabilities"] = encodeTranslationCapabilities(spec.capabilities());
    models.push_back(std::move(entry));
  }
  return models;
}

void registerTranslationModelMessages(MessageRegistry& registry, TranslationModelActions actions) {
  const auto rows = actions.rows;
  registry.add(kTranslationModelsRequested, [rows](MessageContext) -> QCoro::Task<Json> {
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
  registry.add(kTranslationModelDownloadRequested,
               modelMessage(backgroundModelAction("translation-model-download", actions.install), false));
  registry.add(kTranslationModelRetryRequested,
               modelMessage(backgroundModelAction("translation-model-retry", actions.install), false));
  registry.add(kTranslationModelCancelRequested,
               modelMessage(backgroundModelAction("translation-model-cancel", actions.cancel), false));
  registry.add(kTranslationModelUninstallRequested, modelMessage(actions.uninstall, true));
}

std::shared_ptr<TranslationMessageTarget> translationMessageTarget(TranslationInferenceService& service) {
  return std::make_shared<ServiceTarget>(service);
}

void registerTranslationMessages(MessageRegistry& registry, std::shared_ptr<TranslationMessageTarget> target) {
  registry.add(kTranslationTranslateRequested,
               [target](MessageContext call) { return target->translate(std::move(call.payload)); });
  registry.add(kTranslationPrewarmRequested,
               [target](MessageContext call) { return target->prewarm(std::move(call.payload)); });
  registry.add(kTranslationFilePrefetchRequested,
               [target](MessageContext call) { return target->prefetch(std::move(call.payload)); });
  registry.add(kTranslationCancelRequested, [target](MessageContext call) -> QCoro::Task<Json> {
    const auto id = common::textOf(call.payload, "requestId");
    if (!id || id->isEmpty()) throw ChannelError(QStringLiteral("TRANSLATION_BAD_REQUEST_ID"), QString());
    co_await target->cancel(*id);
    co_return singleKey("cancelled", true);
  });
  registry.add(kTranslationPairsRequested, [target](MessageContext call) -> QCoro::Task<Json> {
    std::optional<QString> profile = common::textOf(call.payload, "profile");
    Json pairs = co_await target->pairs(std::move(profile));
    co_return singleKey("pairs", std::move(pairs));
  });
  registry.add(kTranslationProfilesRequested, [target](MessageContext) -> QCoro::Task<Json> {
    Json profiles = co_await target->profiles();
    co_return singleKey("profiles", std::move(profiles));
  });
}

}  // namespace app
