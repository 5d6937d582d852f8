// The window state's copy rules and its derived properties.
#include "app/features/translation/translation_state.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TranslationState translated() {
  TranslationState s;
  s.pairsLoaded = true;
  s.installedPairs = {QStringLiteral("简体中文-英语")};
  s.sourceLanguageCode = QStringLiteral("zh-Hans");
  s.machineTranslation = s.editedTranslation = QStringLiteral("Hello");
  s.sourceRevision = s.translatedFromRevision = 3;
  s.provenanceSourceLanguage = QStringLiteral("zh-Hans");
  s.provenanceTargetLanguage = QStringLiteral("en");
  s.effectiveModelId = s.selectedModelId;
  return s;
}

TEST(TranslationStateTest, ClearFlagsWinOverValuesExceptForProvenance) {
  ToolInput input;
  input.assetId = QStringLiteral("a");
  TranslationState s = translated();
  s.usedOpenCc = s.fallbackUsed = true;
  s.cloudFailureCode = QStringLiteral("rateLimited");
  s.error = QStringLiteral("x");
  const TranslationState next = s.copyWith(
      {.picture = {.input = input, .clearInput = true}, .effectiveModelId = QStringLiteral("m2"), .clearError = true,
       .clearProvenance = true});
  EXPECT_FALSE(next.input.has_value());
  EXPECT_FALSE(next.error.has_value());
  EXPECT_FALSE(next.cloudFailureCode.has_value());
  EXPECT_EQ(next.effectiveModelId, "m2");
  EXPECT_FALSE(next.provenanceSourceLanguage.has_value());
  EXPECT_FALSE(next.usedOpenCc);
  EXPECT_FALSE(next.fallbackUsed);
  EXPECT_EQ(next.sessionId, s.sessionId);
  EXPECT_EQ(next.machineTranslation, "Hello") << "absent arguments keep their fields";
}

TEST(TranslationStateTest, StaleResultsAndWhetherATranslationMayStart) {
  TranslationState empty;
  empty.sourceRevision = 5;
  EXPECT_FALSE(empty.resultStale()) << "nothing shown, nothing stale";
  EXPECT_FALSE(empty.canTranslate()) << "pairs not loaded";
  EXPECT_TRUE(empty.copyWith({.installedPairs = QSet<QString>{QStringLiteral("a-b")}, .pairsLoaded = true}).canTranslate());

  TranslationState s = translated();
  EXPECT_FALSE(s.resultStale());
  EXPECT_FALSE(s.canTranslate()) << "a fresh result for unchanged choices";
  EXPECT_TRUE(s.copyWith({.targetLanguageCode = QStringLiteral("ja")}).canTranslate());
  EXPECT_TRUE(s.copyWith({.sourceRevision = 4}).resultStale());
  s.modelStates[s.selectedModelId] = TranslationModelState{.modelId = s.selectedModelId, .installed = false};
  EXPECT_FALSE(s.copyWith({.sourceRevision = 4}).canTranslate()) << "the selected model is known not to be installed";

  TranslationState cloud = translated().copyWith({.translationMode = TranslationMode::cloudSmart});
  EXPECT_FALSE(cloud.selectedTranslationModelKey().has_value());
  EXPECT_FALSE(cloud.resultStale()) << "no cloud key: the model id is not compared";
  EXPECT_FALSE(cloud.canTranslate());
  cloud = cloud.copyWith({.cloudProviderId = QStringLiteral("p"), .cloudModelId = QStringLiteral("m")});
  EXPECT_EQ(cloud.selectedTranslationModelKey(), "cloud:p:m");
  EXPECT_TRUE(cloud.canTranslate()) << "the shown result came from another model";
}

TEST(TranslationStateTest, NamesRoundTrip) {
  for (int i = 0; i <= static_cast<int>(TranslationStatus::failed); ++i) {
    const auto status = static_cast<TranslationStatus>(i);
    EXPECT_EQ(translationStatusFromName(translationStatusName(status)), status);
  }
  EXPECT_EQ(translationModeFromName(QStringLiteral("cloudFast")), TranslationMode::cloudFast);
  EXPECT_FALSE(translationModeFromName(QStringLiteral("cloud")).has_value());
}

}  // namespace
}  // namespace app
