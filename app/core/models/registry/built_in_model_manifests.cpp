#include "app/core/models/registry/built_in_model_manifests.h"

#include <stdexcept>

#include "app/core/models/registry/built_in_model_sources.h"
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/translation/catalog/translation_model_catalog.h"

namespace app {

namespace {

LocalModelManifest ocrManifest(const char* id, const char* version) {
  LocalModelManifest manifest{QLatin1String(id), QLatin1String(version), {}, QStringLiteral("Apache-2.0"), {"ocr"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({ocrDownloadUrl(file.repositoryPath), file.sha256, file.size, file.relativePath, {}});
  return manifest;
}

LocalModelManifest ggufManifest(const TranslationModelSpec& spec) {
  if (!spec.artifact()) throw std::logic_error("A GGUF translation model has no artifact: " + spec.modelId().toStdString());
  const auto& artifact = *spec.artifact();
  return {spec.modelId(),
          spec.revision(),
          {{artifact.internationalUrl, artifact.sha256, artifact.bytes, QStringLiteral("model.gguf"),
            {{QStringLiteral("cn"), artifact.chinaUrl}}}},
          artifact.license,
          {"translation", "translation-llama-cpp"}};
}

// The catalog names SMaLL-100's repository and revision; its files are listed with the other
// built-in files. Like the GGUF artifacts, it is fetched from one hub address for both regions.
LocalModelManifest small100Manifest(const TranslationModelSpec& spec) {
  LocalModelManifest manifest{spec.modelId(), spec.revision(), {}, QStringLiteral("MIT"), {"translation", "translation-onnx"}};
  for (const auto& file : builtInModelFiles(manifest.id)) {
    const QString url = translationHubFileUrl(spec.sourceRepo(), spec.revision(), file.repositoryPath);
    manifest.artifacts.push_back({url, file.sha256, file.size, file.relativePath, {{QStringLiteral("cn"), url}}});
  }
  return manifest;
}

}  // namespace

LocalModelManifest ocrPpOcrV6Small() { return ocrManifest("ocr/ppocrv6-small", "ppocrv6-small-v3.9.2"); }
LocalModelManifest ocrPpOcrV5Server() { return ocrManifest("ocr/ppocrv5-server", "ppocrv5-server-v3.9.2"); }
LocalModelManifest ocrPpOcrV6Medium() { return ocrManifest("ocr/ppocrv6-medium", "ppocrv6-medium-v3.9.2"); }

LocalModelManifest semanticMultilingualE5Small() {
  LocalModelManifest manifest{QStringLiteral("semantic/multilingual-e5-small"), semanticModelRevision(), {},
                              QStringLiteral("Apache-2.0"), {"semantic-search"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({semanticDownloadUrl(file.repositoryPath, false), file.sha256, file.size,
                                  file.relativePath, {{QStringLiteral("cn"), semanticDownloadUrl(file.repositoryPath, true)}}});
  return manifest;
}

LocalModelManifest translationManifest(const TranslationModelSpec& spec) {
  if (auto extra = extraManifestFor(spec.modelId())) return std::move(*extra);
  return spec.backend() == TranslationBackendKind::small100Onnx ? small100Manifest(spec) : ggufManifest(spec);
}

std::vector<std::pair<QString, ManifestFactory>> translationFactories() {
  std::vector<std::pair<QString, ManifestFactory>> factories;
  for (const TranslationModelSpec& spec : TranslationModelCatalog::candidates()) {
    factories.emplace_back(spec.modelId(), [id = spec.modelId()] {
      return translationManifest(*TranslationModelCatalog::specForModelId(id));
    });
  }
  return factories;
}

}  // namespace app
