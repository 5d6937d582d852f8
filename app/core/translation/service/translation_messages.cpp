#include "app/core/translation/service/translation_messages.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/messaging/model_action_messages.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_catalog_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/pipelines/translation_pipeline_messages.h"
#include "app/core/translation/catalog/requested_translation_model.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_outcome_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "app/core/translation/timing/translation_timing_messages.h"
#include "app/core/translation/translation_message_names.h"
#include "app/core/translation/translation_messages.h"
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

class ServiceTarget : public TranslationMessageTarget {
 public:
  explicit ServiceTarget(TranslationInferenceService& service) : service_(service) {}
  QCoro::Task<TranslationReply> translate(TranslationRequest request) override {
    const Json reply = encodeTranslationOutcome(co_await service_.translate(request));
    recordReply(encodeTranslationRequest(request), reply);
    co_return decodeTranslationReply(reply);
  }
  QCoro::Task<TranslationReply> prewarm(TranslationPrewarmRequest request) override {
    co_return decodeTranslationReply(encodePrewarmOutcome(co_await service_.prewarm(std::move(request))));
  }
  QCoro::Task<TranslationPrefetchOutcome> prefetch(std::optional<QString> modelId) override {
    return service_.prefetch(std::move(modelId));
  }
  QCoro::Task<void> cancel(QString requestId) override { return service_.cancel(std::move(requestId)); }
  QCoro::Task<std::vector<TranslationPairStatus>> pairs(std::optional<TranslationQualityProfile> profile) override {
    return service_.pairsStatus(profile);
  }
  QCoro::Task<std::vector<TranslationProfileStatus>> profiles() override { return service_.profilesStatus(); }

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
  registry.add(kTranslationModels, [rows]() -> QCoro::Task<TranslationModelsReply> {
    Json current = Json::array();
    if (rows) current = co_await rows();
    co_return decodeTranslationModelsReply(singleKey("models", translationModelsStatus(current)));
  });
  const auto modelMessage = [&registry](const Message<TranslationModelRequest, TranslationModelAccepted>& message,
                                        ModelActionMessage::Action action, bool awaitCompletion) {
    ModelActionMessage model{.action = std::move(action),
                             .idKey = "modelId",
                             .badIdCode = "TRANSLATION_BAD_MODEL_ID",
                             .unavailableCode = "TRANSLATION_MODEL_SERVICE_UNAVAILABLE",
                             .logTag = "translation-model-action",
                             .awaitCompletion = awaitCompletion};
    registry.add(message, [model](TranslationModelRequest request) -> QCoro::Task<TranslationModelAccepted> {
      co_await runModelAction(model, std::move(request.modelId));
      co_return TranslationModelAccepted{};
    });
  };
  modelMessage(kTranslationModelDownload, backgroundModelAction("translation-model-download", actions.install), false);
  modelMessage(kTranslationModelRetry, backgroundModelAction("translation-model-retry", actions.install), false);
  modelMessage(kTranslationModelCancel, backgroundModelAction("translation-model-cancel", actions.cancel), false);
  modelMessage(kTranslationModelUninstall, actions.uninstall, true);
}

std::shared_ptr<TranslationMessageTarget> translationMessageTarget(TranslationInferenceService& service) {
  return std::make_shared<ServiceTarget>(service);
}

void registerTranslationMessages(MessageRegistry& registry, std::shared_ptr<TranslationMessageTarget> target) {
  registry.add(kTranslationTranslate, [target](TranslationRequest request) { return target->translate(std::move(request)); });
  registry.add(kTranslationPrewarm,
               [target](TranslationPrewarmRequest request) { return target->prewarm(std::move(request)); });
  registry.add(kTranslationFilePrefetch,
               [target](TranslationPrefetchRequest request) { return target->prefetch(std::move(request.modelId)); });
  registry.add(kTranslationCancel, [target](TranslationCancelRequest request) -> QCoro::Task<TranslationCancelReply> {
    co_await target->cancel(std::move(request.requestId));
    co_return TranslationCancelReply{};
  });
  registry.add(kTranslationPairs, [target](TranslationPairsRequest request) -> QCoro::Task<TranslationPairsReply> {
    std::vector<TranslationPairStatus> pairs = co_await target->pairs(request.profile);
    co_return TranslationPairsReply{.pairs = std::move(pairs)};
  });
  registry.add(kTranslationProfiles, [target]() -> QCoro::Task<TranslationProfilesReply> {
    std::vector<TranslationProfileStatus> profiles = co_await target->profiles();
    co_return TranslationProfilesReply{.profiles = std::move(profiles)};
  });
}

}  // namespace app
