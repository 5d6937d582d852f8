#include "app/core/history/semantic/semantic_history_services.h"

#include "app/core/history/semantic/history_model_indexer.h"
#include "app/core/history/semantic/semantic_index_coordinator.h"

namespace app {

SemanticHistoryServices::SemanticHistoryServices(ModelFileVerifier& verifier, ModelInstallTables& installTables,
                                                 ModelRegistryCaches& registryCaches, NativeInferenceBridge& bridge)
    : verifier_(verifier), installTables_(installTables), registryCaches_(registryCaches), bridge_(bridge) {}

HistorySemanticFactories SemanticHistoryServices::factories(const QString& configuredModelsRoot) {
  HistorySemanticFactories factories;
  factories.makeIndexer = [this, configuredModelsRoot](const std::optional<QString>& modelsRoot) {
    HistoryModelIndexer::Services services{verifier_, installTables_, registryCaches_, &bridge_,
                                           configuredModelsRoot};
    return std::make_shared<HistoryModelIndexer>(std::move(services), modelsRoot);
  };
  factories.makeCoordinator = [](HistoryDatabase& database, HistorySemanticIndexer& indexer,
                                 HistoryIndexProgressListener onProgress) -> std::unique_ptr<HistoryIndexCoordinator> {
    return std::make_unique<SemanticIndexCoordinator>(database, indexer, std::move(onProgress));
  };
  return factories;
}

}  // namespace app
