#include "app/core/history/semantic/search_model_manifests.h"

#include <gtest/gtest.h>

#include "app/core/models/registry/model_manifest_registry.h"
#include "app/core/models/registry/testing/manifest_expectations.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

TEST(SearchModelManifests, SemanticFilesAskTheHubForTheDownload) {
  EXPECT_EQ(semanticMultilingualE5Small().artifacts[0].url.endsWith("?download=true"), true);
}

TEST(SearchModelManifests, TheRegistryOffersTheEmbeddingModel) {
  ModelManifestRegistry registry;
  registerSearchManifests(registry);
  ASSERT_EQ(registry.builtIns().size(), 1u);
  EXPECT_EQ(registry.builtIns()[0].first, "semantic/multilingual-e5-small");
  EXPECT_EQ(registry.manifestFor("semantic/multilingual-e5-small")->capabilities, std::set<QString>{"semantic-search"});
}

TEST(SearchModelManifests, NoPlaceholderRevisionOrDigest) {
  testing::expectNoPlaceholderRevisionOrDigest(semanticMultilingualE5Small());
}

}  // namespace
}  // namespace app
