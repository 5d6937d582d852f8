// What the translation page says for a window state, which languages its menus offer, and which
// model cards its picker builds from the gateway's cloud rows.
#include "app/features/translation/translation_page_texts.h"

#include <gtest/gtest.h>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/translation/translation_picker_cards.h"

namespace app {
namespace {

using common::Json;

TEST(TranslationPageTextsTest, StatusLineFollowsStatusProgressAndQuality) {
  TranslationState state;
  state.status = TranslationStatus::translating;
  state.progressive.segmentCount = 3;
  state.progressive.currentSegmentIndex = 5;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "正在分段翻译 3/3") << "the index is clamped to the last segment";
  EXPECT_EQ(TranslationPageTexts::translationHint(state), "正在分段翻译 3/3");
  state.progressive.overallStatus = TranslationProgressStatus::planning;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "正在拆分长文本并翻译…");
  state.progressive = TranslationProgressiveState::idle();
  state.profile = TranslationQualityProfile::professional;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "正在使用专业翻译");
  EXPECT_EQ(TranslationPageTexts::translationHint(state), "正在使用专业翻译...");

  // No catalog model has recorded digests yet: the page names the model it cannot install and what
  // works instead, never a download that is always refused.
  state.status = TranslationStatus::packageMissing;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "所选模型无法安装");
  EXPECT_EQ(TranslationPageTexts::translationHint(state),
            "“常规翻译 · 平衡版”在此版本无法安装：它的模型文件没有记录校验摘要，下载内容无法校验。可在模型列表中改用已配置的云端翻译模型。");
  state.selectedModelId = "translation/not-in-the-catalog";
  EXPECT_EQ(TranslationPageTexts::statusText(state), "专业翻译暂不可用");
  state.profile = TranslationQualityProfile::regular;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "当前语言包未安装");
  EXPECT_EQ(TranslationPageTexts::translationHint(state), "当前语言包未安装，请在设置中下载。");
  state.selectedModelId = "translation/hy-mt2-1.8b-q4";

  state.status = TranslationStatus::success;
  EXPECT_EQ(TranslationPageTexts::statusText(state), "等待翻译") << "no result is not a finished translation";
  state.editedTranslation = "译文";
  EXPECT_EQ(TranslationPageTexts::statusText(state), "翻译完成");
  state.automaticallyEscalated = true;
  state.qualityWarning = "repetition_trimmed; fallbackModel;repetition_trimmed";
  EXPECT_EQ(TranslationPageTexts::statusLabel(state),
            "已自动使用专业翻译 · 译文后段出现重复，已截掉重复部分；已使用备用模型");
  EXPECT_EQ(TranslationPageTexts::qualityWarningLabel(QStringLiteral("odd_code")), "质量提示：odd_code");
  EXPECT_FALSE(TranslationPageTexts::qualityWarningLabel(QStringLiteral("  ")).has_value());
}

TEST(TranslationPageTextsTest, HintsAndFailureMessages) {
  TranslationState state;
  state.status = TranslationStatus::failed;
  EXPECT_EQ(TranslationPageTexts::sourceHint(state), "识别失败，可手动输入原文。");
  state.error = "OCR 超时";
  EXPECT_EQ(TranslationPageTexts::sourceHint(state), "OCR 超时");
  state.editedSourceText = "原文";
  EXPECT_EQ(TranslationPageTexts::sourceHint(state), "可直接修订识别文本。");

  state.error = "供应商限流";
  state.cloudFailureCode = " rate_limited ";
  state.requestFailureStatusCode = 429;
  EXPECT_EQ(TranslationPageTexts::cloudFailureFeedbackMessage(state), "供应商限流") << "a local failure carries no code";
  state.translationMode = TranslationMode::cloudSmart;
  EXPECT_EQ(TranslationPageTexts::cloudFailureFeedbackMessage(state), "供应商限流\n错误码：rate_limited · HTTP 429");
  EXPECT_EQ(TranslationPageTexts::translationHint(state), "供应商限流\n错误码：rate_limited · HTTP 429");
  state.error.reset();
  EXPECT_EQ(TranslationPageTexts::requestFailureFeedbackMessage(state, 400),
            "供应商拒绝了翻译请求，请检查模型和请求参数\n错误码：HTTP 400");

  const std::pair<const char*, const char*> rejections[] = {{"capture_in_progress", "截图进行中，请稍后重试"},
                                                            {"tool_window_not_ready", "截图功能正在准备"},
                                                            {"capture_response_invalid", "截图请求无效"},
                                                            {"something_else", "截图请求被拒绝"}};
  for (const auto& [reason, notice] : rejections)
    EXPECT_EQ(TranslationPageTexts::captureRejectionMessage(QString::fromLatin1(reason)), QString::fromUtf8(notice)) << reason;
}

TEST(TranslationPageTextsTest, LanguageMenusFollowTheModelsCapabilities) {
  const TranslationModelCapabilities small100 = TranslationModelCatalog::specForModelId("translation/core/small100-int8")->capabilities();
  EXPECT_EQ(TranslationPageTexts::sourceLanguageEntries(small100), QStringList({"自动检测", "中文", "English"}))
      << "no 日本語 without ja";
  const QStringList targets = TranslationPageTexts::targetLanguageEntries(small100, QStringLiteral("en"));
  EXPECT_EQ(targets.size(), 12);
  EXPECT_FALSE(targets.contains(small100.optionFor("en")->label));
  EXPECT_EQ(TranslationPageTexts::targetLanguageEntries(small100, std::nullopt).size(), 13);
  const TranslationModelCapabilities onlyEnglish =
      capabilitiesForModel(TranslationPromptFamily::hyMt2, QStringLiteral("x"), QSet<QString>{QStringLiteral("en")});
  EXPECT_EQ(TranslationPageTexts::sourceLanguageEntries(onlyEnglish), QStringList({"自动检测", "English"}));

  TranslationState state;
  state.selectedModelId = "translation/core/small100-int8";
  EXPECT_EQ(TranslationPageTexts::languageCapabilitiesFor(state).languages().size(), 13u);
  state.translationMode = TranslationMode::cloudSmart;
  state.cloudProviderId = "p";
  state.cloudModelId = "m";
  EXPECT_EQ(TranslationPageTexts::languageCapabilitiesFor(state).languages().size(), 55u);

  state.sourceLanguage = "中文";
  state.targetLanguage = "自动";
  EXPECT_FALSE(TranslationPageTexts::canSwap(state)) << "an automatic target cannot be swapped";
  state.targetLanguage = "英语";
  EXPECT_TRUE(TranslationPageTexts::canSwap(state));
}

TranslationCloudProviderRow providerRow(const char* id, const char* preset, QStringList capabilities,
                                        std::vector<TranslationCloudModelRow> models, bool ready = true) {
  return {.providerId = QString::fromUtf8(id),
          .providerName = QString::fromUtf8(id) + QStringLiteral(" AI"),
          .presetId = QString::fromUtf8(preset),
          .region = QString(),
          .credentialReady = ready,
          .capabilities = std::move(capabilities),
          .models = std::move(models)};
}

TEST(TranslationPickerCardsTest, CatalogModelsFirstThenSmartCloudModelsThenTheFastCard) {
  TranslationState state;
  state.modelStates["translation/hy-mt2-1.8b-q4"] = {"translation/hy-mt2-1.8b-q4", false, "downloading", 0.4, 30};
  std::vector<UnifiedModelCardData> cards = translationPickerCards(state, {});
  const std::vector<TranslationModelSpec> catalog = TranslationModelCatalog::candidates();
  ASSERT_EQ(cards.size(), catalog.size()) << "no provider: only the catalog";
  for (const UnifiedModelCardData& card : cards) EXPECT_FALSE(card.cloud);
  // The same rule as the downloads: no catalog model has recorded digests yet, so none is offered.
  for (const UnifiedModelCardData& card : cards) EXPECT_FALSE(card.installable) << card.cardId.toStdString();
  const auto regular = std::find_if(cards.begin(), cards.end(), [](const auto& c) { return c.cardId == "translation/hy-mt2-1.8b-q4"; });
  ASSERT_NE(regular, cards.end());
  EXPECT_EQ(regular->actionState, UnifiedModelActionState::downloading);
  EXPECT_DOUBLE_EQ(regular->progress, 0.4);
  EXPECT_TRUE(regular->selected);
  EXPECT_EQ(regular->subtitle.section(" · ", 0, 1), "QV-T02 · V1");

  const std::vector<TranslationCloudModelRow> translating = {
      {.id = QStringLiteral("team/model 1"), .name = QStringLiteral(" "), .supportsTranslation = true},
      {.id = QStringLiteral("chat-only"), .supportsTranslation = false},
      {.id = QStringLiteral("by-capability"), .capabilities = {QStringLiteral("translation")}}};
  const std::vector<TranslationCloudProviderRow> rows = {
      providerRow("p/1", "openai", {"aiChat", "translation"}, translating),
      providerRow("nochat", "openai", {"translation"}, translating),
      providerRow("hub", "tencent-tokenhub-cn", {"aiChat", "translation"},
                  {{.id = QStringLiteral("hy-mt2-lite"), .name = QStringLiteral("Hy-MT2 Lite"), .supportsTranslation = true}})};
  cards = translationPickerCards(state, rows);
  ASSERT_EQ(cards.size(), catalog.size() + 3) << "two models of p/1, none of the provider without chat, the fast card";
  const UnifiedModelCardData& encoded = cards[catalog.size()];
  EXPECT_EQ(encoded.cardId, "cloud/translation/model/p%2F1/team%2Fmodel%201");
  EXPECT_EQ(encoded.title, "team/model 1") << "a blank name falls back to the id";
  EXPECT_EQ(encoded.subtitle, "p/1 AI");
  EXPECT_EQ(encoded.details->region, "供应商配置地域");
  EXPECT_EQ(cards[catalog.size() + 1].cardId, "cloud/translation/model/p%2F1/by-capability");
  const UnifiedModelCardData& fast = cards.back();
  EXPECT_EQ(fast.cardId, kFastCloudTranslationCardId);
  EXPECT_EQ(fast.subtitle, "Hy-MT2 Lite");

  const auto selection = cloudTranslationSelectionForCardId(encoded.cardId, rows);
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(*selection, (CloudTranslationSelection{"p/1", "team/model 1", QStringLiteral("team/model 1")}));
  EXPECT_FALSE(cloudTranslationSelectionForCardId(QString::fromLatin1(kFastCloudTranslationCardId), rows).has_value());

  state.translationMode = TranslationMode::cloudSmart;
  state.cloudProviderId = "p/1";
  state.cloudModelId = "by-capability";
  EXPECT_EQ(smartCloudModelForState(state, rows)->modelId, "by-capability") << "the window's own choice stays";
  state.cloudModelId = "gone";
  EXPECT_EQ(smartCloudModelForState(state, rows)->modelId, "team/model 1") << "else the first ready model";
  EXPECT_FALSE(smartCloudModelForState(state, {providerRow("p", "openai", {"aiChat"}, translating, false)}).has_value());
}

}  // namespace
}  // namespace app
