#include "app/core/models/built_in_model_manifests.h"

#include <stdexcept>

#include "app/core/models/built_in_model_sources.h"

namespace app {

namespace {

LocalModelManifest ocrManifest(const char* id, const char* version) {
  LocalModelManifest manifest{QLatin1String(id), QLatin1String(version), {}, QStringLiteral("Apache-2.0"), {"ocr"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({ocrDownloadUrl(file.repositoryPath), file.sha256, file.size, file.relativePath, {}});
  return manifest;
}

LocalModelManifest ggufManifest(const TranslationModelSpec& spec) {
  if (!spec.artifact) throw std::logic_error("A GGUF translation model has no artifact: " + spec.modelId.toStdString());
  const auto& artifact = *spec.artifact;
  return {spec.modelId,
          spec.revision,
          {{artifact.primaryUrl, artifact.sha256, artifact.sizeBytes, QStringLiteral("model.gguf"),
            {{QStringLiteral("cn"), artifact.domesticUrl}}}},
          artifact.license,
          {"translation", "translation-llama-cpp"}};
}

TranslationModelSpec requireSpec(const TranslationModelCatalog& catalog, const char* id) {
  auto spec = catalog.specForModelId(QLatin1String(id));
  if (!spec) throw std::logic_error(std::string("The translation catalog lacks ") + id);
  return *spec;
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

LocalModelManifest translationSmall100Fast(const TranslationModelCatalog& catalog) {
  const auto spec = requireSpec(catalog, "translation/core/small100-int8");
  LocalModelManifest manifest{spec.modelId, spec.revision, {}, QStringLiteral("MIT"), {"translation", "translation-onnx"}};
  for (const auto& file : builtInModelFiles(manifest.id))
    manifest.artifacts.push_back({small100DownloadUrl(file.repositoryPath, false), file.sha256, file.size,
                                  file.relativePath, {{QStringLiteral("cn"), small100DownloadUrl(file.repositoryPath, true)}}});
  return manifest;
}

LocalModelManifest translationHyMt2Regular(const TranslationModelCatalog& catalog) {
  return ggufManifest(catalog.specFor(TranslationQualityProfile::regular));
}
LocalModelManifest translationTranslateGemmaRegular(const TranslationModelCatalog& catalog) {
  return ggufManifest(requireSpec(catalog, "translation/translategemma-4b-q4-k-m"));
}
LocalModelManifest translationHyMt2Professional(const TranslationModelCatalog& catalog) {
  return ggufManifest(catalog.specFor(TranslationQualityProfile::professional));
}
LocalModelManifest translationTranslateGemmaProfessional(const TranslationModelCatalog& catalog) {
  return ggufManifest(requireSpec(catalog, "translation/translategemma-12b-q4-k-m"));
}

std::vector<std::pair<QString, ManifestFactory>> translationFactories(const TranslationModelCatalog& catalog) {
  // The catalog is copied so that a factory never outlives the one it was made from.
  const auto bound = [catalog](LocalModelManifest (*make)(const TranslationModelCatalog&)) -> ManifestFactory {
    return [catalog, make] { return make(catalog); };
  };
  return {{QStringLiteral("translation/core/small100-int8"), bound(translationSmall100Fast)},
          {QStringLiteral("translation/hy-mt2-1.8b-q4"), bound(translationHyMt2Regular)},
          {QStringLiteral("translation/translategemma-4b-q4-k-m"), bound(translationTranslateGemmaRegular)},
          {QStringLiteral("translation/hy-mt2-7b-q4"), bound(translationHyMt2Professional)},
          {QStringLiteral("translation/translategemma-12b-q4-k-m"), bound(translationTranslateGemmaProfessional)}};
}

}  // namespace app
