#include "app/core/history/history_service_provider.h"

#include "app/core/history/ai_chat_store.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

std::unique_ptr<HistoryService> historyServiceProvider(platform::PluginRegistrar& registrar,
                                                       HistoryServiceNeighbours neighbours) {
  const platform::PathProvider* paths = registrar.get<platform::PathProvider>();
  if (!paths) throw HistoryStateError(QStringLiteral("History service needs the engine's path provider"));
  HistoryServiceConfig config;
  config.applicationSupportDirectory = paths->applicationSupportDirectory();
  config.prefs = Prefs::forRegistrar(registrar);
  config.semantic = std::move(neighbours.semantic);
  config.makeAiChatStore = std::move(neighbours.makeAiChatStore);
  config.inputRule = std::move(neighbours.inputRule);
  config.renderMarks = std::move(neighbours.renderMarks);
  return std::make_unique<HistoryService>(std::move(config));
}

}  // namespace app
