#include "app/core/ocr/local/ocr_model_manifests.h"

#include "app/core/models/registry/built_in_model_sources.h"
#include "app/core/models/registry/model_manifest_registry.h"

namespace app {

namespace {

LocalModelManifest ocrManifest(const char* id, const char* version) {
  LocalModelManifest manifest{QLatin1String(id), QLatin1String(version), {}, QStringLiteral("Apache-2.0"), {"ocr"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({ocrDownloadUrl(file.repositoryPath), file.sha256, file.size, file.relativePath, {}});
  return manifest;
}

}  // namespace

LocalModelManifest ocrPpOcrV6Small() { return ocrManifest("ocr/ppocrv6-small", "ppocrv6-small-v3.9.2"); }
LocalModelManifest ocrPpOcrV5Server() { return ocrManifest("ocr/ppocrv5-server", "ppocrv5-server-v3.9.2"); }
LocalModelManifest ocrPpOcrV6Medium() { return ocrManifest("ocr/ppocrv6-medium", "ppocrv6-medium-v3.9.2"); }

std::optional<LocalModelManifest> ocrBuiltInManifest(const QString& pipelineId) {
  for (LocalModelManifest (*manifest)() : {ocrPpOcrV6Small, ocrPpOcrV5Server, ocrPpOcrV6Medium}) {
    LocalModelManifest built = manifest();
    if (built.id == pipelineId) return built;
  }
  return std::nullopt;
}

void registerOcrManifests(ModelManifestRegistry& registry) {
  registry.addBuiltIn(QStringLiteral("ocr/ppocrv6-small"), ocrPpOcrV6Small);
  registry.addBuiltIn(QStringLiteral("ocr/ppocrv5-server"), ocrPpOcrV5Server);
  registry.addBuiltIn(QStringLiteral("ocr/ppocrv6-medium"), ocrPpOcrV6Medium);
}

}  // namespace app
