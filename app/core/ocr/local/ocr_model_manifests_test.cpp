#include "app/core/ocr/local/ocr_model_manifests.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "app/core/models/registry/model_manifest_registry.h"
#include "app/core/models/registry/testing/manifest_expectations.h"
#include "app/core/ocr/local/ocr_model_metadata.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

TEST(OcrModelManifests, OcrCardsShowTheirCodeAndSize) {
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

TEST(OcrModelManifests, OcrFilesComeFromTheTaggedRepositoryWithoutMirrors) {
  const auto manifest = ocrPpOcrV6Small();
  EXPECT_EQ(manifest.modelVersion, "ppocrv6-small-v3.9.2");
  ASSERT_EQ(manifest.artifacts.size(), 4u);
  EXPECT_EQ(manifest.artifacts[1].relativePath, "rec.onnx");
  EXPECT_EQ(manifest.artifacts[1].size, 21234383);
  EXPECT_TRUE(manifest.artifacts[1].url.endsWith("/resolve/v3.9.2/onnx/PP-OCRv6/rec/PP-OCRv6_rec_small.onnx"));
  EXPECT_TRUE(manifest.artifacts[1].mirrors.empty());
  EXPECT_EQ(manifest.capabilities, std::set<QString>{"ocr"});
}

TEST(OcrModelManifests, TheRegistryOffersEachBuiltInModelUnderItsId) {
  ModelManifestRegistry registry;
  registerOcrManifests(registry);
  QStringList ids;
  for (const auto& [id, make] : registry.builtIns()) {
    ids.append(id);
    EXPECT_EQ(make().id, id);
  }
  EXPECT_EQ(ids, QStringList({"ocr/ppocrv6-small", "ocr/ppocrv5-server", "ocr/ppocrv6-medium"}));
  EXPECT_EQ(registry.manifestFor("ocr/ppocrv5-server")->modelVersion, "ppocrv5-server-v3.9.2");
}

TEST(OcrModelManifests, NoPlaceholderRevisionOrDigest) {
  for (const auto& manifest : {ocrPpOcrV6Small(), ocrPpOcrV5Server(), ocrPpOcrV6Medium()})
    testing::expectNoPlaceholderRevisionOrDigest(manifest);
}

}  // namespace
}  // namespace app
