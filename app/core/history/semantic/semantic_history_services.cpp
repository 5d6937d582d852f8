#include "app/core/history/semantic/semantic_history_services.h"

#include <QCoreApplication>

#include "app/core/history/semantic/history_model_indexer.h"
#include "app/core/history/semantic/semantic_index_coordinator.h"

namespace app {

SemanticHistoryServices::SemanticHistoryServices(platform::BinaryMessenger& messenger, ModelFileVerifier& verifier)
    : verifier_(verifier) {
  NativeInferenceBridge::Options options;
  options.hostProgramDirectory = QCoreApplication::applicationDirPath();
  bridge_ = std::make_unique<NativeInferenceBridge>(messenger, capacity_, options);
}

SemanticHistoryServices::~SemanticHistoryServices() = default;

HistorySemanticFactories SemanticHistoryServices::factories(const QString& configuredModelsRoot) {
  HistorySemanticFactories factories;
  factories.makeIndexer = [this, configuredModelsRoot](const std::optional<QString>& modelsRoot) {
    HistoryModelIndexer::Services services{verifier_, installTables_, registryCaches_, bridge_.get(),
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
