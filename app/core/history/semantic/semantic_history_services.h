#pragma once

#include <QString>

#include "app/core/history/history_semantic_index.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"

namespace app {

// What a main-window engine's history indexer runs on: the engine's file verifier, install tables,
// registry caches and native bridge, which its other model users share. Outlives the history
// service it serves.
class SemanticHistoryServices {
 public:
  SemanticHistoryServices(ModelFileVerifier& verifier, ModelInstallTables& installTables,
                          ModelRegistryCaches& registryCaches, NativeInferenceBridge& bridge);

  // The indexer on these services, under configuredModelsRoot unless the service gives a root,
  // and the coordinator over it.
  HistorySemanticFactories factories(const QString& configuredModelsRoot);

 private:
  ModelFileVerifier& verifier_;
  ModelInstallTables& installTables_;
  ModelRegistryCaches& registryCaches_;
  NativeInferenceBridge& bridge_;
};

}  // namespace app
