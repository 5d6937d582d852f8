#include "app/core/translation/text/translation_messages.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/status_field_messages.h"
#include "app/core/translation/translation_message_names.h"

namespace app {

void reserveTranslationMessages(MessageRegistry& registry) {
  for (MessageName name : {kTranslationTranslateRequested, kTranslationCancelRequested, kTranslationPairsRequested,
                           kTranslationProfilesRequested, kTranslationModelsRequested})
    registry.reserve(name, MessageRegistry::failWith("TRANSLATION_SERVICE_UNAVAILABLE"));
  for (MessageName name : {kTranslationModelDownloadRequested, kTranslationModelCancelRequested,
                           kTranslationModelRetryRequested, kTranslationModelUninstallRequested})
    registry.reserve(name, MessageRegistry::failWith("TRANSLATION_MODEL_SERVICE_UNAVAILABLE"));
  registry.reserve(kTranslationPrewarmRequested,
                   MessageRegistry::replyWith({{"ok", false}, {"code", "TRANSLATION_PREWARM_UNAVAILABLE"}}));
  registry.reserve(kTranslationFilePrefetchRequested,
                   MessageRegistry::replyWith({{"ok", false}, {"code", "TRANSLATION_PREFETCH_UNAVAILABLE"}}));
}

QCoro::Task<void> sendTranslationStatusChanged(const MessageBroadcast& broadcast, const TranslationStatusChange& change) {
  return broadcast(kTranslationStatusChanged, encodeTranslationStatusChange(change), DesktopWindowKind::translation,
                   "status");
}

TranslationStatusChange decodeTranslationStatusChange(const common::Json& payload) {
  TranslationStatusChange c;
  readStatusFields(payload, {{"profile", &c.profile}, {"modelId", &c.modelId}, {"status", &c.status},
                             {"downloadState", &c.downloadState}, {"installed", &c.installed}, {"progress", &c.progress},
                             {"remainingSeconds", &c.remainingSeconds}, {"errorCode", &c.errorCode},
                             {"errorMessage", &c.errorMessage}, {"models", &c.models}});
  return c;
}

common::Json encodeTranslationStatusChange(const TranslationStatusChange& c) {
  common::Json payload = common::Json::object();
  writeStatusFields(payload, {{"profile", &c.profile}, {"modelId", &c.modelId}, {"status", &c.status},
                              {"downloadState", &c.downloadState}, {"installed", &c.installed}, {"progress", &c.progress},
                              {"remainingSeconds", &c.remainingSeconds}, {"errorCode", &c.errorCode},
                              {"errorMessage", &c.errorMessage}, {"models", &c.models}});
  return payload;
}

}  // namespace app
