#include "app/core/translation/catalog/translation_model_manifests.h"

#include <stdexcept>

#include "app/core/models/registry/built_in_model_sources.h"
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/models/registry/model_install_eligibility.h"
#include "app/core/models/registry/model_manifest_registry.h"
#include "app/core/translation/catalog/extra_translation_models.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_presentation.h"

namespace app {

namespace {

LocalModelManifest ggufManifest(const TranslationModelSpec& spec) {
  if (!spec.artifact()) throw std::logic_error("A GGUF translation model has no artifact: " + spec.modelId().toStdString());
  const auto& artifact = *spec.artifact();
  return {spec.modelId(),
          spec.revision(),
          {{artifact.internationalUrl, artifact.sha256, artifact.bytes, QStringLiteral("model.gguf"),
            {{QStringLiteral("cn"), artifact.chinaUrl}}}},
          artifact.license,
          {QStringLiteral("translation"), QStringLiteral("translation-llama-cpp"),
           QStringLiteral("translation-prompt-") + translationPromptFamilyName(spec.promptFamily())}};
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

LocalModelManifest translationManifest(const TranslationModelSpec& spec) {
  if (auto extra = extraManifestFor(spec.modelId())) return std::move(*extra);
  return spec.backend() == TranslationBackendKind::small100Onnx ? small100Manifest(spec) : ggufManifest(spec);
}

bool isTranslationModelInstallable(const TranslationModelSpec& spec) { return isInstallable(translationManifest(spec)); }

std::optional<QString> translationModelInstallRefusal(const TranslationModelSpec& spec) {
  if (isTranslationModelInstallable(spec)) return std::nullopt;
  return QStringLiteral("“%1”在此版本无法安装：它的模型文件没有记录校验摘要，下载内容无法校验。可在模型列表中改用已配置的云端翻译模型。")
      .arg(TranslationModelPresentation::forModelId(spec.modelId()).title);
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

void registerTranslationManifests(ModelManifestRegistry& registry) {
  for (auto& [modelId, factory] : translationFactories()) registry.addBuiltIn(modelId, std::move(factory));
  registry.setExtraReader(ExtraModel::Group::translation, extraTranslationModelReader());
}

}  // namespace app
