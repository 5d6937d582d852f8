#include "app/core/translation/catalog/extra_translation_models.h"

#include <stdexcept>

#include "app/core/translation/catalog/translation_artifact_metadata.h"
#include "app/core/translation/catalog/translation_model_catalog.h"

namespace app {
namespace {

// "586 MB", "1.06 GB", "0.5 MB": the size part of a catalog subtitle.
QString sizeLabel(qint64 bytes) {
  if (bytes >= 1'000'000'000) return QString::number(bytes / 1e9, 'f', 2) + QStringLiteral(" GB");
  return QString::number(bytes / 1e6, 'f', bytes < 10'000'000 ? 1 : 0) + QStringLiteral(" MB");
}

// The catalog model it runs like, under its own id, title, version and files.
TranslationModelSpec translationSpecOf(const ExtraModel& model, const QString& basedOn, const ExtraModelEntry& entry) {
  const auto base = TranslationModelCatalog::specForModelId(basedOn);
  if (!base) entry.refuse(QStringLiteral("\"basedOn\" names no catalog translation model: ") + basedOn);
  if (!isValidCommitRevision(model.manifest.modelVersion))
    entry.refuse(QStringLiteral("a translation model's \"version\" must be 40 lower-case hexadecimal digits"));
  for (const ModelArtifact& artifact : model.manifest.artifacts) {
    if (!isAllowedTranslationArtifactUrl(artifact.url))
      entry.refuse(QStringLiteral("a translation file must come from an https address (loopback http only in translation test mode): ") + artifact.url);
  }
  TranslationModelSpec::Params p = base->params();
  p.modelId = model.manifest.id;
  p.displayName = model.title;
  p.revision = model.manifest.modelVersion;
  qint64 bytes = 0;
  for (const ModelArtifact& artifact : model.manifest.artifacts) bytes += artifact.size;
  const qsizetype rest = p.subtitle.indexOf(QStringLiteral(" · "));
  p.subtitle = sizeLabel(bytes) + (rest < 0 ? QString() : p.subtitle.mid(rest));
  if (p.backend == TranslationBackendKind::llamaCpp) {
    // The host's runtime loads the version folder's "model.gguf".
    if (model.manifest.artifacts.size() != 1 || model.manifest.artifacts.front().relativePath != QLatin1String("model.gguf"))
      entry.refuse(QStringLiteral("a llama.cpp model has exactly one file, \"model.gguf\""));
    const ModelArtifact& file = model.manifest.artifacts.front();
    TranslationArtifactMetadata artifact = *base->artifact();
    artifact.revision = p.revision;
    artifact.sha256 = file.sha256;
    artifact.bytes = file.size;
    artifact.internationalUrl = file.url;
    artifact.chinaUrl = file.url;
    p.artifact = artifact;
  }
  try {
    return TranslationModelSpec(std::move(p));
  } catch (const std::invalid_argument& error) {
    entry.refuse(QString::fromUtf8(error.what()));
  }
}

void readTranslationEntry(const ExtraModelEntry& entry, ExtraModel& model) {
  TranslationModelSpec spec = translationSpecOf(model, entry.text("basedOn"), entry);
  const bool onnx = spec.backend() == TranslationBackendKind::small100Onnx;
  model.manifest.capabilities.insert(onnx ? QStringLiteral("translation-onnx") : QStringLiteral("translation-llama-cpp"));
  if (!onnx)
    model.manifest.capabilities.insert(QStringLiteral("translation-prompt-") + translationPromptFamilyName(spec.promptFamily()));
  model.manifest.license = spec.artifact() ? spec.artifact()->license : QString();
  model.resolved = std::move(spec);
}

void joinCatalog(const std::vector<ExtraModel>& models) {
  std::vector<TranslationModelSpec> specs;
  for (const ExtraModel& model : models)
    if (const TranslationModelSpec* spec = extraTranslationSpec(model)) specs.push_back(*spec);
  TranslationModelCatalog::addExtraSpecs(std::move(specs));
}

}  // namespace

ExtraModelReader extraTranslationModelReader() {
  return {.read = readTranslationEntry,
          .ownsId = [](const QString& modelId) { return TranslationModelCatalog::specForModelId(modelId).has_value(); },
          .take = joinCatalog};
}

const TranslationModelSpec* extraTranslationSpec(const ExtraModel& model) {
  return std::any_cast<TranslationModelSpec>(&model.resolved);
}

}  // namespace app
