#pragma once

#include <functional>
#include <memory>
#include "app/core/history/history_semantic_index.h"
#include "app/core/history/history_service.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class AiChatStore;
class HistoryDatabase;
class HistoryService;
class InputFileRule;

// What the main window's engine hands its history service besides its own plug-ins: the parts that
// other wings own (the semantic indexer and its coordinator, the AI chat store, the mark painter).
struct HistoryServiceNeighbours {
  HistorySemanticFactories semantic;
  std::function<std::unique_ptr<AiChatStore>(HistoryDatabase&)> makeAiChatStore;
  std::shared_ptr<InputFileRule> inputRule;  // which files save requests may read
  HistoryMarkRenderer renderMarks;           // the marks of save requests drawn into their pictures
};

// The one history service of a main-window engine, made by the engine's root object and handed to what
// needs it. The history folder comes from the engine's application-support folder, "history.rootPath"
// from its preferences (both plug-ins must be registered). Nothing is opened here; the service is
// disposed when the returned pointer goes.
std::unique_ptr<HistoryService> historyServiceProvider(platform::PluginRegistrar& registrar,
                                                       HistoryServiceNeighbours neighbours = {});

}  // namespace app
