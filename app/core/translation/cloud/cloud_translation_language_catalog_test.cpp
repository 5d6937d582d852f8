#include "app/core/translation/cloud/cloud_translation_language_catalog.h"

#include <gtest/gtest.h>

#include "app/core/translation/catalog/translation_catalog_messages.h"

namespace app {
namespace {

TEST(CloudTranslationLanguageCatalogTest, HyMt2OfTokenHubOrTheCommonTable) {
  const TranslationModelCapabilities hy = CloudTranslationLanguageCatalog::forModel("HY-MT2-7B", " Tencent-TokenHub-CN ");
  EXPECT_EQ(hy.languages().size(), 38u);
  EXPECT_EQ(hy.officialLanguageCount(), 38);
  EXPECT_EQ(hy.modelId(), "cloud: Tencent-TokenHub-CN :HY-MT2-7B");
  EXPECT_EQ(hy.officialVersion(), "Hy-MT2 官方语言列表");
  EXPECT_FALSE(hy.officialSource().isEmpty());
  EXPECT_EQ(hy.promptFamily(), TranslationPromptFamily::hyMt2);

  const TranslationModelCapabilities other = CloudTranslationLanguageCatalog::forModel("HY-MT2-7B", "openrouter");
  EXPECT_EQ(other.languages().size(), 55u);
  EXPECT_EQ(other.officialLanguageCount(), 55);
  EXPECT_EQ(other.officialVersion(), "common-language-fallback");
  EXPECT_TRUE(other.officialSource().isEmpty());
  EXPECT_EQ(other.promptFamily(), TranslationPromptFamily::hyMt2);

  for (const TranslationModelCapabilities* caps : {&hy, &other}) {
    EXPECT_EQ(caps->sourceCodes().size(), caps->languages().size());
    for (const TranslationLanguageOption& source : caps->languages())
      for (const TranslationLanguageOption& target : caps->languages())
        if (source.code != target.code) {
          EXPECT_TRUE(caps->supports(source.code, target.code)) << source.code.toStdString();
        }
  }
  EXPECT_EQ(encodeTranslationCapabilities(CloudTranslationLanguageCatalog::forModel("m", "p")),
            encodeTranslationCapabilities(CloudTranslationLanguageCatalog::forModel("m", "p")));
}

}  // namespace
}  // namespace app
