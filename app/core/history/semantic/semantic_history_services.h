#pragma once

#include <memory>

#include <QString>

#include "app/core/history/history_semantic_index.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/models/model_download_manager.h"
#include "app/core/models/model_file_verifier.h"
#include "app/core/models/model_registry.h"

namespace platform {
class BinaryMessenger;
}

namespace app {

// The model services of a main-window engine that its history's semantic indexer runs on: the
// install tables, the inference capacity and the native bridge, over the engine's file verifier.
// Outlives the history service it serves.
class SemanticHistoryServices {
 public:
  SemanticHistoryServices(platform::BinaryMessenger& messenger, ModelFileVerifier& verifier);
  ~SemanticHistoryServices();

  // The indexer on these services, under configuredModelsRoot unless the service gives a root,
  // and the coordinator over it.
  HistorySemanticFactories factories(const QString& configuredModelsRoot);

 private:
  ModelFileVerifier& verifier_;
  ModelInstallTables installTables_;
  ModelRegistryCaches registryCaches_;
  InferenceResourceCoordinator capacity_;
  std::unique_ptr<NativeInferenceBridge> bridge_;
};

}  // namespace app
