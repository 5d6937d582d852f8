#include "app/core/history/semantic/search_model_manifests.h"

#include "app/core/history/semantic/history_model_manifest.h"
#include "app/core/models/registry/built_in_model_sources.h"
#include "app/core/models/registry/model_manifest_registry.h"

namespace app {

LocalModelManifest semanticMultilingualE5Small() {
  LocalModelManifest manifest{QString::fromLatin1(kSemanticRegistryId), semanticModelRevision(), {},
                              QStringLiteral("Apache-2.0"), {"semantic-search"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({semanticDownloadUrl(file.repositoryPath, false), file.sha256, file.size,
                                  file.relativePath, {{QStringLiteral("cn"), semanticDownloadUrl(file.repositoryPath, true)}}});
  return manifest;
}

void registerSearchManifests(ModelManifestRegistry& registry) {
  registry.addBuiltIn(QString::fromLatin1(kSemanticRegistryId), semanticMultilingualE5Small);
}

}  // namespace app
