#include "app/core/translation/catalog/translation_model_manifests.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "app/core/models/registry/model_manifest_registry.h"
#include "app/core/models/registry/testing/manifest_expectations.h"
#include "app/core/translation/catalog/translation_artifact_metadata.h"
#include "app/core/translation/catalog/translation_model_catalog.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

TEST(TranslationModelManifests, TranslationFactoriesFollowTheCatalogOrder) {
  QStringList ids;
  for (const auto& [id, make] : translationFactories()) ids.append(id);
  QStringList catalogIds;
  for (const auto& spec : TranslationModelCatalog::candidates()) catalogIds.append(spec.modelId());
  EXPECT_EQ(ids, catalogIds);
  EXPECT_EQ(ids, QStringList({"translation/core/small100-int8", "translation/hy-mt2-1.8b-q4",
                              "translation/translategemma-4b-q4-k-m", "translation/hy-mt2-7b-q4",
                              "translation/translategemma-12b-q4-k-m"}));
}

TEST(TranslationModelManifests, GgufManifestsAreTheCatalogsArtifacts) {
  for (const auto& [id, make] : translationFactories()) {
    const auto spec = TranslationModelCatalog::specForModelId(id);
    ASSERT_TRUE(spec);
    if (spec->backend() != TranslationBackendKind::llamaCpp) continue;
    SCOPED_TRACE(id.toStdString());
    const auto& artifact = *spec->artifact();
    const auto manifest = make();
    EXPECT_EQ(manifest.id, id);
    EXPECT_EQ(manifest.modelVersion, spec->revision());
    EXPECT_EQ(manifest.modelVersion, artifact.revision);
    EXPECT_EQ(manifest.license, artifact.license);
    EXPECT_EQ(manifest.capabilities,
              (std::set<QString>{"translation", "translation-llama-cpp",
                                 "translation-prompt-" + translationPromptFamilyName(spec->promptFamily())}));
    ASSERT_EQ(manifest.artifacts.size(), 1u);
    const auto& file = manifest.artifacts[0];
    EXPECT_EQ(file.relativePath, "model.gguf");
    EXPECT_EQ(file.size, artifact.bytes);
    EXPECT_EQ(file.sha256, artifact.sha256);
    EXPECT_EQ(file.url, artifact.internationalUrl);
    EXPECT_EQ(file.mirrors, (std::map<QString, QString>{{"cn", artifact.chinaUrl}}));
  }
  const auto gemma = translationFactories()[4].second();
  EXPECT_EQ(gemma.artifacts[0].size, 7300793664);
  EXPECT_TRUE(gemma.artifacts[0].url.endsWith("/resolve/dc577614f1387600dadf4f0c73d755c6ff21ac32/"
                                               "translategemma-12b-it-Q4_K_M.gguf"));
}

TEST(TranslationModelManifests, Small100FilesComeFromTheCatalogsRepositoryAtItsRevision) {
  const auto spec = *TranslationModelCatalog::specForModelId("translation/core/small100-int8");
  const auto small100 = translationFactories()[0].second();
  EXPECT_EQ(small100.license, "MIT");
  EXPECT_EQ(small100.modelVersion, spec.revision());
  EXPECT_EQ(small100.capabilities, (std::set<QString>{"translation", "translation-onnx"}));
  QStringList files;
  for (const auto& artifact : small100.artifacts) {
    SCOPED_TRACE(artifact.relativePath.toStdString());
    files.append(artifact.relativePath);
    EXPECT_GT(artifact.size, 0);
    EXPECT_TRUE(artifact.url.startsWith("https://"));
    EXPECT_TRUE(artifact.url.contains("/" + spec.sourceRepo() + "/resolve/" + spec.revision() + "/"));
    EXPECT_EQ(artifact.mirrors.at("cn"), artifact.url);
  }
  EXPECT_EQ(files, QStringList({"encoder_model.onnx", "decoder_model_merged.onnx", "tokenizer.json", "lang_tokens.json"}));
  EXPECT_EQ(small100.artifacts[3].size, 1885);
}

TEST(TranslationModelManifests, TranslationFilesWithoutARecordedDigestStayUnchecked) {
  // None of the translation files has a recorded SHA-256: the download refuses them before any
  // request, as the README says. A digest recorded in the catalog must come from the published file.
  for (const auto& [id, make] : translationFactories()) {
    for (const auto& artifact : make().artifacts) EXPECT_TRUE(artifact.sha256.isEmpty()) << id.toStdString();
  }
}

TEST(TranslationModelManifests, TheRegistryOffersTheCatalogModelsAndReadsTranslationEntries) {
  ModelManifestRegistry registry;
  registerTranslationManifests(registry);
  QStringList ids;
  for (const auto& [id, make] : registry.builtIns()) ids.append(id);
  QStringList catalogIds;
  for (const auto& [id, make] : translationFactories()) catalogIds.append(id);
  EXPECT_EQ(ids, catalogIds);
  EXPECT_EQ(registry.manifestFor("translation/hy-mt2-1.8b-q4")->artifacts[0].relativePath, "model.gguf");
  EXPECT_TRUE(registry.extraReader(ExtraModel::Group::translation));
  EXPECT_TRUE(registry.ownsModelId("translation/hy-mt2-1.8b-q4"));
  EXPECT_FALSE(registry.ownsModelId("translation/unknown"));
}

TEST(TranslationModelManifests, NoPlaceholderRevisionOrDigest) {
  for (const auto& [id, make] : translationFactories()) {
    const LocalModelManifest manifest = make();
    // A translation model's version is a pinned commit of its repository, never a branch.
    EXPECT_TRUE(isValidCommitRevision(manifest.modelVersion)) << id.toStdString();
    testing::expectNoPlaceholderRevisionOrDigest(manifest);
  }
}

}  // namespace
}  // namespace app
