#include "app/core/translation/text/translation_messages.h"

#include "app/core/foundation/messaging/message_registry.h"

namespace app {

void reserveTranslationMessages(MessageRegistry& registry) {
  for (const char* name : {"translation.translateRequested", "translation.cancelRequested", "translation.pairsRequested",
                           "translation.profilesRequested", "translation.modelsRequested"})
    registry.reserve(QString::fromLatin1(name), MessageRegistry::failWith("TRANSLATION_SERVICE_UNAVAILABLE"));
  for (const char* name : {"translation.modelDownloadRequested", "translation.modelCancelRequested",
                           "translation.modelRetryRequested", "translation.modelUninstallRequested"})
    registry.reserve(QString::fromLatin1(name), MessageRegistry::failWith("TRANSLATION_MODEL_SERVICE_UNAVAILABLE"));
  registry.reserve(QStringLiteral("translation.prewarmRequested"),
                   MessageRegistry::replyWith({{"ok", false}, {"code", "TRANSLATION_PREWARM_UNAVAILABLE"}}));
  registry.reserve(QStringLiteral("translation.filePrefetchRequested"),
                   MessageRegistry::replyWith({{"ok", false}, {"code", "TRANSLATION_PREFETCH_UNAVAILABLE"}}));
}

}  // namespace app
