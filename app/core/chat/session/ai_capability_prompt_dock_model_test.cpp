#include "app/core/chat/session/ai_capability_prompt_dock_model.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using C = AiAgentCapability;

const AiCapabilityPromptTemplate& templateNamed(const char* id) {
  for (const AiCapabilityPromptTemplate& entry : aiCapabilityPromptTemplates())
    if (entry.id == QLatin1String(id)) return entry;
  throw std::out_of_range(id);
}

QString exampleOf(C capability) { return AiCapabilityPromptCatalog::definitionFor(capability).example; }

TEST(AiCapabilityPromptDockModelTest, TheDesktopTemplateSwitchesOnExactlyItsThreeCapabilities) {
  AiCapabilityPromptDockModel model;
  std::vector<C> global = model.selectTemplate(templateNamed("desktop"));
  EXPECT_EQ(global, (std::vector<C>{C::screenshot, C::windows, C::browser}));
  EXPECT_TRUE(isTemplateSelected(templateNamed("desktop"), global));
  EXPECT_FALSE(isTemplateSelected(templateNamed("image"), global));
  EXPECT_EQ(model.scenario(), templateNamed("desktop").prompt);
  EXPECT_EQ(model.scenarioTitle(), QStringLiteral("操作应用并截图复核"));

  // One more capability: the card is no longer selected and the heading follows the new one.
  global = model.toggle(C::ocr, global);
  EXPECT_FALSE(isTemplateSelected(templateNamed("desktop"), global));
  EXPECT_EQ(model.scenarioTitle(), QStringLiteral("OCR 识别使用场景"));
  EXPECT_EQ(model.scenario(), exampleOf(C::ocr));
}

TEST(AiCapabilityPromptDockModelTest, TogglingMovesTheFocusToTheFirstRemainingCapability) {
  AiCapabilityPromptDockModel model;
  std::vector<C> global = model.toggle(C::color, {});
  EXPECT_EQ(model.scenario(), exampleOf(C::color));
  global = model.toggle(C::files, global);
  global = model.toggle(C::shell, global);
  EXPECT_EQ(model.focusedCapability(), C::shell);
  global = model.toggle(C::files, global);  // off while shell was focused
  EXPECT_EQ(global, (std::vector<C>{C::color, C::shell}));
  EXPECT_EQ(model.focusedCapability(), C::color);
  EXPECT_EQ(model.scenario(), exampleOf(C::color));
  global = model.toggle(C::color, global);
  global = model.toggle(C::shell, global);
  EXPECT_TRUE(global.empty());
  EXPECT_FALSE(model.focusedCapability().has_value());
  EXPECT_TRUE(model.scenario().isEmpty());
  EXPECT_EQ(model.scenarioTitle(), QStringLiteral("自定义组合场景"));
}

TEST(AiCapabilityPromptDockModelTest, ASetReachedRowByRowMarksTheTemplateAndEmptyTextTakesTheSuggestion) {
  AiCapabilityPromptDockModel model;
  std::vector<C> global;
  for (C capability : {C::browser, C::screenshot, C::windows}) global = model.toggle(capability, global);
  EXPECT_TRUE(isTemplateSelected(templateNamed("desktop"), global));
  model.setScenario(QString());  // emptied by hand
  EXPECT_TRUE(model.fillEmptyScenario(global));
  EXPECT_EQ(model.scenario(), exampleOf(C::windows));  // the last one switched on is focused
  EXPECT_FALSE(model.fillEmptyScenario(global));
}

TEST(AiCapabilityPromptDockModelTest, GroupTabsFilterTheRowsAndLayoutThresholdsHold) {
  AiCapabilityPromptDockModel model;
  ASSERT_EQ(aiCapabilityGroupTabs().size(), 6u);
  EXPECT_EQ(model.rows().size(), 12u);
  EXPECT_EQ(model.rows().front().capability, C::files);
  model.selectGroup(AiAgentCapabilityGroup::computerOperation);
  std::vector<C> listed;
  for (const AiCapabilityPromptDefinition& row : model.rows()) listed.push_back(row.capability);
  EXPECT_EQ(listed, (std::vector<C>{C::screenshot, C::windows}));
  for (const AiCapabilityGroupTab& tab : aiCapabilityGroupTabs()) {
    model.selectGroup(tab.group);
    EXPECT_FALSE(model.rows().empty()) << tab.label.toStdString();
  }
  EXPECT_FALSE(AiCapabilityPromptDockModel::pinsEditor(500, 1080));
  EXPECT_TRUE(AiCapabilityPromptDockModel::pinsEditor(501, 1080));
  EXPECT_FALSE(AiCapabilityPromptDockModel::pinsEditor(501, 500));
  EXPECT_EQ(AiCapabilityPromptDockModel::templateColumns(299), 1);
  EXPECT_EQ(AiCapabilityPromptDockModel::templateColumns(300), 2);
}

}  // namespace
}  // namespace app
