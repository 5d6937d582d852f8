#include "app/core/history/semantic/history_model_manifest.h"

#include "app/core/models/registry/built_in_model_sources.h"

namespace app {

const char* const kSemanticModelRepository = "Xenova/multilingual-e5-small";
const char* const kSemanticRegistryId = "semantic/multilingual-e5-small";

HistoryModelManifest HistoryModelManifest::fromRegistry() {
  HistoryModelManifest manifest{QString::fromLatin1(kSemanticModelRepository), semanticModelRevision(), {}};
  for (const auto& file : builtInModelFiles(QString::fromLatin1(kSemanticRegistryId))) {
    manifest.files.push_back({file.relativePath, file.sha256});
  }
  return manifest;
}

}  // namespace app
