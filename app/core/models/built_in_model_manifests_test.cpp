#include "app/core/models/built_in_model_manifests.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "app/core/models/ocr_model_metadata.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

TEST(BuiltInModelManifests, OcrCardsShowTheirCodeAndSize) {
  EXPECT_EQ(OcrModelMetadata::fromManifest(ocrPpOcrV6Small()).uiCardMeta(), "QV-O01 · V1 · 约 31.8 MB");
  EXPECT_EQ(OcrModelMetadata::fromManifest(ocrPpOcrV5Server()).uiCardMeta(), "QV-O02 · V1 · 约 179.5 MB");
  EXPECT_EQ(OcrModelMetadata::fromManifest(ocrPpOcrV6Medium()).uiCardMeta(), "QV-O03 · V1 · 约 139.4 MB");
  auto unsized = ocrPpOcrV6Small();
  unsized.id = "ocr/custom";
  unsized.artifacts[2].size = 0;
  const auto metadata = OcrModelMetadata::fromManifest(unsized);
  EXPECT_FALSE(metadata.hasCompleteArtifactBytes());
  EXPECT_EQ(metadata.uiCardMeta(), "QV-O00 · V1 · 大小待核验");
  EXPECT_EQ(OcrModelMetadata::fromManifest(LocalModelManifest{}).displaySize(), "大小待核验");
}

TEST(BuiltInModelManifests, OcrFilesComeFromTheTaggedRepositoryWithoutMirrors) {
  const auto manifest = ocrPpOcrV6Small();
  EXPECT_EQ(manifest.modelVersion, "ppocrv6-small-v3.9.2");
  ASSERT_EQ(manifest.artifacts.size(), 4u);
  EXPECT_EQ(manifest.artifacts[1].relativePath, "rec.onnx");
  EXPECT_EQ(manifest.artifacts[1].size, 21234383);
  EXPECT_TRUE(manifest.artifacts[1].url.endsWith("/resolve/v3.9.2/onnx/PP-OCRv6/rec/PP-OCRv6_rec_small.onnx"));
  EXPECT_TRUE(manifest.artifacts[1].mirrors.empty());
  EXPECT_EQ(manifest.capabilities, std::set<QString>{"ocr"});
}

TEST(BuiltInModelManifests, TranslationFactoriesFollowTheCatalog) {
  TranslationModelSpec verified{"translation/hy-mt2-1.8b-q4", TranslationQualityProfile::regular,
                                QString(40, 'a'),
                                TranslationArtifactMetadata{QString(64, 'b'), 1234, "Licence X", "https://a/x.gguf",
                                                            "https://cn/x.gguf"}};
  const TranslationModelCatalog catalog({verified});
  const auto factories = translationFactories(catalog);
  QStringList ids;
  for (const auto& [id, make] : factories) ids.append(id);
  EXPECT_EQ(ids, QStringList({"translation/core/small100-int8", "translation/hy-mt2-1.8b-q4",
                              "translation/translategemma-4b-q4-k-m", "translation/hy-mt2-7b-q4",
                              "translation/translategemma-12b-q4-k-m"}));

  // The regular default is looked up among verified specs first.
  const auto regular = factories[1].second();
  EXPECT_EQ(regular.modelVersion, QString(40, 'a'));
  EXPECT_EQ(regular.license, "Licence X");
  ASSERT_EQ(regular.artifacts.size(), 1u);
  EXPECT_EQ(regular.artifacts[0].relativePath, "model.gguf");
  EXPECT_EQ(regular.artifacts[0].size, 1234);
  EXPECT_EQ(regular.artifacts[0].url, "https://a/x.gguf");
  EXPECT_EQ(regular.artifacts[0].mirrors, (std::map<QString, QString>{{"cn", "https://cn/x.gguf"}}));
  EXPECT_EQ(regular.capabilities, (std::set<QString>{"translation", "translation-llama-cpp"}));

  // A model id resolves to the built-in spec before a verified one.
  const auto gemma = factories[4].second();
  EXPECT_EQ(gemma.artifacts[0].size, 7300793664);
  EXPECT_EQ(gemma.artifacts[0].url, gemma.artifacts[0].mirrors.at("cn"));

  const auto small100 = factories[0].second();
  EXPECT_EQ(small100.license, "MIT");
  // Its digests are not known yet: no commit is claimed for it either.
  EXPECT_EQ(small100.modelVersion, "main");
  EXPECT_TRUE(small100.artifacts[0].sha256.isEmpty());
  EXPECT_EQ(small100.capabilities, (std::set<QString>{"translation", "translation-onnx"}));
  EXPECT_TRUE(small100.artifacts[0].mirrors.count("cn"));
}

TEST(BuiltInModelManifests, CatalogFallsBackToTheProfilesBuiltInDefault) {
  const TranslationModelCatalog catalog;
  EXPECT_EQ(catalog.specFor(TranslationQualityProfile::professional).modelId, "translation/hy-mt2-7b-q4");
  EXPECT_FALSE(catalog.specForModelId("translation/unknown"));
  EXPECT_EQ(semanticMultilingualE5Small().artifacts[0].url.endsWith("?download=true"), true);
}

TEST(BuiltInModelManifests, NoPlaceholderRevisionOrDigest) {
  const TranslationModelCatalog catalog;
  std::vector<LocalModelManifest> all = {ocrPpOcrV6Small(), ocrPpOcrV5Server(), ocrPpOcrV6Medium(),
                                         semanticMultilingualE5Small()};
  for (const auto& [id, make] : translationFactories(catalog)) all.push_back(make());
  for (const auto& manifest : all) {
    SCOPED_TRACE(manifest.id.toStdString());
    EXPECT_FALSE(manifest.modelVersion.contains("0000000"));
    for (const auto& artifact : manifest.artifacts) {
      EXPECT_FALSE(artifact.url.contains("0000000")) << artifact.url.toStdString();
      EXPECT_TRUE(artifact.sha256.isEmpty() || artifact.sha256.size() == 64);
      EXPECT_NE(artifact.sha256, QString(64, '0'));
    }
  }
}

}  // namespace
}  // namespace app
