// The built-in catalog, the product languages and directions, and model capabilities.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/translation/text/automatic_target_resolution.h"
#include "app/core/translation/text/translation_directions.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_catalog_messages.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_presentation.h"

namespace app {
namespace {

using common::Json;
using Profile = TranslationQualityProfile;

TranslationModelSpec spec(const char* id) { return *TranslationModelCatalog::specForModelId(QString(id)); }

TEST(TranslationCatalogTest, BuiltInSpecsAreReadyAndDefaultsFollowTheProfile) {
  const auto candidates = TranslationModelCatalog::candidates();
  ASSERT_EQ(candidates.size(), 5u);
  // The rule as it stands, with one exception of this version: the GGUF files have no recorded
  // digest yet. Each GGUF spec misses readiness by that alone: given its digest, it is ready.
  for (const TranslationModelSpec& s : candidates) {
    SCOPED_TRACE(s.modelId().toStdString());
    if (s.backend() != TranslationBackendKind::llamaCpp) {
      EXPECT_TRUE(s.isProductionReady());
      continue;
    }
    EXPECT_TRUE(s.artifact()->sha256.isEmpty());
    EXPECT_FALSE(s.isProductionReady());
    TranslationModelSpec::Params withDigest = s.params();
    withDigest.artifact->sha256 = QString(64, 'e');
    EXPECT_TRUE(TranslationModelSpec(withDigest).isProductionReady());
  }
  EXPECT_EQ(TranslationModelCatalog::verified().size(), 5u);
  EXPECT_EQ(TranslationModelCatalog::specFor(Profile::professional).modelId(), "translation/hy-mt2-7b-q4");
  EXPECT_EQ(TranslationModelCatalog::specFor(Profile::regular).modelId(), "translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(TranslationModelCatalog::parseProfile(QString("Professional")), Profile::regular);
  EXPECT_EQ(TranslationModelCatalog::parseProfile(QString("professional")), Profile::professional);
  EXPECT_EQ(TranslationModelCatalog::selectableModelIdFor(Profile::regular, QString("translation/hy-mt2-7b-q4")),
            "translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(TranslationModelCatalog::selectableModelIdFor(Profile::regular, QString("translation/nope")),
            "translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(TranslationModelCatalog::selectableModelIdFor(Profile::regular, QString("translation/core/small100-int8")),
            "translation/core/small100-int8");
  EXPECT_EQ(TranslationModelCatalog::selectedModelPreferenceKeyFor(Profile::professional),
            "translation.selectedModelId.professional");
  EXPECT_FALSE(TranslationModelCatalog::specForModelId("translation/opus-mt-zh-en").has_value());

  const TranslationModelSpec gemma = spec("translation/translategemma-12b-q4-k-m");
  EXPECT_EQ(gemma.decodingConfig().repetitionPenalty, 1.0);
  EXPECT_EQ(spec("translation/hy-mt2-7b-q4").decodingConfig().repetitionPenalty, 1.05);
  EXPECT_EQ(gemma.artifact()->bytes, 7300793664LL);
  EXPECT_EQ(gemma.artifact()->internationalUrl,
            "https://modelscope.cn/models/tolvane/TranslateGemma-12B-GGUF/resolve/"
            "dc577614f1387600dadf4f0c73d755c6ff21ac32/translategemma-12b-it-Q4_K_M.gguf");
  EXPECT_EQ(gemma.fullSupportedLanguages().size(), 55);
  EXPECT_EQ(spec("translation/core/small100-int8").fullSupportedLanguages().size(), 13);
}

TEST(TranslationCatalogTest, SpecJsonAndConstructionChecks) {
  const Json small = encodeTranslationModelSpec(spec("translation/core/small100-int8"));
  EXPECT_EQ(small["estimatedDiskBytes"], 0);
  EXPECT_FALSE(small.contains("artifact"));
  EXPECT_EQ(small["supportedBackends"], (Json::array({"auto", "cpu", "directml"})));
  EXPECT_EQ(small["preferredBackend"], "auto");
  EXPECT_EQ(small["decodingConfig"], (Json{{"temperature", 0.0}, {"topP", 1.0}, {"topK", 1},
                                           {"repetitionPenalty", 1.05}, {"repeatLastN", 64}, {"seed", 1234}}));
  const Json hy = encodeTranslationModelSpec(spec("translation/hy-mt2-7b-q4"));
  EXPECT_EQ(hy["estimatedDiskBytes"], 4624648896LL);
  EXPECT_EQ(hy["artifact"]["bytes"], 4624648896LL);
  EXPECT_EQ(std::prev(hy.end()).key(), "artifact");
  EXPECT_EQ(spec("translation/hy-mt2-7b-q4").toString(),
            "TranslationModelSpec(professional, translation/hy-mt2-7b-q4, llamaCpp, "
            "rev=0ea6c87047cb05b5bc10cd51ee484e2ed0f6cb5f, q=Q4_K_M)");

  TranslationModelSpec::Params base;
  base.modelId = "translation/x";
  base.sourceRepo = "a/b";
  base.quantization = "Q4";
  base.supportedLanguages = {"en"};
  base.contextTokens = 10;
  base.maxNewTokens = 5;
  base.revision = QString(40, 'a');
  EXPECT_NO_THROW(TranslationModelSpec{base});
  EXPECT_FALSE(TranslationModelSpec{base}.isProductionReady());  // not every product language
  const auto refusal = [](TranslationModelSpec::Params p) -> std::string {
    try {
      TranslationModelSpec{std::move(p)};
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "accepted";
  };
  auto upper = base;
  upper.revision = QString(39, 'a') + "A";
  EXPECT_NE(refusal(upper).find("revision"), std::string::npos);
  auto shortRevision = base;
  shortRevision.revision = QString(39, 'a');
  EXPECT_NE(refusal(shortRevision).find("40 位小写十六进制"), std::string::npos);
  auto unverified = base;
  unverified.quantization = "unverified";
  EXPECT_NE(refusal(unverified).find("已验证的量化名称"), std::string::npos);
  auto blankId = base;
  blankId.modelId = "  ";
  blankId.revision = "bad";  // the first failing check names the argument
  EXPECT_NE(refusal(blankId).find("modelId"), std::string::npos);
}

TEST(TranslationCatalogTest, ArtifactUrlsAllowPlainHttpOnlyToLoopbackInTestMode) {
  qunsetenv("TOLVANE_TRANSLATION_TEST_MODE");
  EXPECT_TRUE(isAllowedTranslationArtifactUrl("https://example.org/a.gguf"));
  EXPECT_FALSE(isAllowedTranslationArtifactUrl("http://127.0.0.1:8080/a.gguf"));
  EXPECT_FALSE(isAllowedTranslationArtifactUrl("https:///nohost"));
  qputenv("TOLVANE_TRANSLATION_TEST_MODE", "1");
  EXPECT_TRUE(isAllowedTranslationArtifactUrl("http://127.0.0.1:8080/a.gguf"));
  EXPECT_TRUE(isAllowedTranslationArtifactUrl("http://localhost/a.gguf"));
  EXPECT_FALSE(isAllowedTranslationArtifactUrl("http://example.org/a.gguf"));
  EXPECT_FALSE(isAllowedTranslationArtifactUrl("ftp://localhost/a.gguf"));
  qunsetenv("TOLVANE_TRANSLATION_TEST_MODE");
}

TEST(TranslationCatalogTest, GenerationBudgetFollowsLengthDirectionAndContext) {
  const TranslationModelSpec balanced = spec("translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(translationMaxNewTokensFor("en", QString(30, 'a'), balanced, "zh-Hans"), 39);
  QString chinese;
  for (int i = 0; i < 1000; ++i) chinese += QChar(0x4E2D);  // 3000 UTF-8 bytes
  EXPECT_EQ(translationMaxNewTokensFor("zh-Hans", chinese, balanced, "en"), 512);
  EXPECT_EQ(translationMaxNewTokensFor("zh-Hans", chinese, spec("translation/core/small100-int8"), "en"), 8);
  EXPECT_EQ(translationMaxNewTokensFor("fr", "a", balanced, "de"), 32);  // raised to the floor
}

TEST(TranslationCatalogTest, LanguagesDirectionsAndAutomaticTarget) {
  EXPECT_EQ(TranslationLanguages::codeForLabel(QString::fromUtf8(" 英语 ")), QString("en"));
  EXPECT_EQ(TranslationLanguages::codeForLabel(QString::fromUtf8("日本語")), QString("ja"));
  EXPECT_EQ(TranslationLanguages::codeForLabel("Japanese"), std::nullopt);
  EXPECT_EQ(TranslationLanguages::codeForLabel("EN"), std::nullopt);
  EXPECT_FALSE(TranslationLanguages::isSupportedCode(QString("zh")));
  EXPECT_TRUE(TranslationLanguages::isSupportedCode(TranslationLanguages::canonicalizeLegacyCode("zh")));
  EXPECT_EQ(TranslationLanguages::labelFor("ja"), "ja");

  ASSERT_EQ(TranslationDirections::all().size(), 22u);
  EXPECT_EQ(TranslationDirections::all().front().id(), "zh-Hans-zh-Hant");
  EXPECT_EQ(TranslationDirections::all().back().id(), "de-zh-Hans");
  EXPECT_FALSE(TranslationDirections::isSupportedPair("en", "fr"));
  EXPECT_TRUE(TranslationDirections::isSupportedPair("zh-Hant", "zh-Hans"));
  EXPECT_EQ(TranslationDirections::pairs()[1], (TranslationPair{QString::fromUtf8("简体中文"), QString::fromUtf8("英语")}));
  EXPECT_EQ(TranslationFallbackPolicy::modelIdFor("zh", "en"), QString("translation/opus-mt-zh-en"));
  EXPECT_EQ(TranslationFallbackPolicy::modelIdFor("en", "zh-Hant"), std::nullopt);

  struct Case {
    const char* source;
    std::optional<QString> remembered;
    const char* target;
    const char* reason;
  };
  const Case cases[] = {
      {"zh-Hans", QString("ja"), "en", "defaultEnglish"},
      {"zh-Hans", QString("de"), "de", "rememberedNonChineseTarget"},
      {"zh-Hans", QString("zh-Hans"), "en", "defaultEnglish"},
      {"zh-Hans", std::nullopt, "en", "defaultEnglish"},
      {"en", QString("de"), "zh-Hans", "nonChineseSourceDefaultsToChinese"},
      {"zh-Hant", std::nullopt, "zh-Hans", "nonChineseSourceDefaultsToChinese"},
  };
  for (const Case& c : cases) {
    const auto result = AutomaticTargetResolution::resolveDetailed(c.source, c.remembered);
    EXPECT_EQ(result.targetCode, c.target) << c.source;
    EXPECT_EQ(result.reason, c.reason) << c.source;
    EXPECT_EQ(result.usedRememberedTarget, QString(c.reason) == "rememberedNonChineseTarget");
  }
  for (const char* source : {"ja", "", " en"}) {
    try {
      AutomaticTargetResolution::resolve(source, std::nullopt);
      ADD_FAILURE() << "accepted " << source;
    } catch (...) {
      EXPECT_EQ(coerceTranslationFailure(std::current_exception()).kind(),
                TranslationFailureKind::SourceLanguageRequired);
    }
  }
}

TEST(TranslationCatalogTest, CapabilitiesMapEveryNameToACode) {
  const auto small = spec("translation/core/small100-int8").capabilities();
  const auto hy = spec("translation/hy-mt2-7b-q4").capabilities();
  const auto gemma = spec("translation/translategemma-4b-q4-k-m").capabilities();
  EXPECT_EQ(small.languages().size(), 13u);
  EXPECT_EQ(hy.languages().size(), 38u);
  EXPECT_EQ(gemma.languages().size(), 55u);
  QStringList smallOrder;
  for (const auto& option : small.languages()) smallOrder << option.code;
  EXPECT_EQ(smallOrder.join(','), "zh-Hans,en,fr,pt,es,ru,ar,ko,de,hi,zh-Hant,ur,bn");
  EXPECT_EQ(small.officialLanguageCount(), 13);
  EXPECT_EQ(hy.officialLanguageCount(), 33);
  EXPECT_EQ(gemma.officialLanguageCount(), 55);

  for (const char* text : {"Chinese", "zh", "简体中文", "  ZH-HANS "})
    EXPECT_EQ(hy.codeFor(QString::fromUtf8(text)), QString("zh-Hans")) << text;
  EXPECT_EQ(hy.codeFor("tl"), QString("fil"));
  EXPECT_EQ(gemma.codeFor("tl"), std::nullopt);
  EXPECT_EQ(gemma.codeFor("zh-TW"), QString("zh-Hant"));
  EXPECT_EQ(hy.codeFor("zh-TW"), std::nullopt);
  EXPECT_FALSE(hy.supports("zh-Hans", "zh-Hans"));
  EXPECT_TRUE(hy.supports("ja", "ko"));
  EXPECT_FALSE(small.supports("ja", "en"));
  EXPECT_EQ(small.targetsFor(QString("en")).size(), 12u);
  EXPECT_EQ(small.targetsFor().size(), 13u);
  EXPECT_EQ(encodeTranslationCapabilities(hy)["explicitDirections"], Json::array());
  EXPECT_EQ(encodeTranslationCapabilities(hy)["languages"][16], (Json{{"code", "fil"}, {"label", "菲律宾语"}, {"promptCode", "tl"},
                                               {"promptName", "Filipino"}}));
}

TEST(TranslationCatalogTest, PresentationTexts) {
  EXPECT_EQ(TranslationModelPresentation::metaFor(spec("translation/core/small100-int8")),
            QString::fromUtf8("QV-T01 · V1 · 586 MB · 13 种语言"));
  EXPECT_EQ(TranslationModelPresentation::parameterFor(spec("translation/hy-mt2-7b-q4")),
            QString::fromUtf8("QV-T04 · V1 · 4.31 GB · 38 个语言项"));
  EXPECT_EQ(TranslationModelPresentation::forModelId("translation/opus-mt-zh-en").cardCode, "QV-T00");
  EXPECT_EQ(TranslationModelPresentation::forModelId("translation/translategemma-12b-q4-k-m").title,
            QString::fromUtf8("专业翻译 · 扩展语种版"));
}

}  // namespace
}  // namespace app
