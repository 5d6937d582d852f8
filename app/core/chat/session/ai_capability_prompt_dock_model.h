#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_capability_prompt_catalog.h"

namespace app {

// A ready-made scenario that switches on a set of capabilities at once.
struct AiCapabilityPromptTemplate {
  QString id;
  QString title;
  QString summary;
  std::vector<AiAgentCapability> capabilities;
  QString scenarioTitle;
  QString prompt;
};

const std::vector<AiCapabilityPromptTemplate>& aiCapabilityPromptTemplates();

// One group tab; "全部" has no group.
struct AiCapabilityGroupTab {
  std::optional<AiAgentCapabilityGroup> group;
  QString label;
};
const std::vector<AiCapabilityGroupTab>& aiCapabilityGroupTabs();

// A template card looks selected exactly when the global set is the template's set.
bool isTemplateSelected(const AiCapabilityPromptTemplate& entry, const std::vector<AiAgentCapability>& global);

// The capability dock's own choices while it is open: group tab, chosen template, focused
// capability and the scenario text. Operations that change the global set return the new set
// for the chat controller.
class AiCapabilityPromptDockModel {
 public:
  std::vector<AiAgentCapability> selectTemplate(const AiCapabilityPromptTemplate& entry);
  std::vector<AiAgentCapability> toggle(AiAgentCapability capability, const std::vector<AiAgentCapability>& global);
  void selectGroup(std::optional<AiAgentCapabilityGroup> group) { selectedGroup_ = group; }

  // The catalogue's definitions of the selected group, every one without a group, in catalogue order.
  std::vector<AiCapabilityPromptDefinition> rows() const;
  // The template's prompt, else the focused capability's example, else the catalogue's example for the set.
  QString suggestion(const std::vector<AiAgentCapability>& global) const;
  QString scenarioTitle() const;
  // An empty text takes the suggestion; true when it changed.
  bool fillEmptyScenario(const std::vector<AiAgentCapability>& global);

  const QString& scenario() const { return scenario_; }
  void setScenario(QString text) { scenario_ = std::move(text); }
  std::optional<AiAgentCapabilityGroup> selectedGroup() const { return selectedGroup_; }
  std::optional<AiAgentCapability> focusedCapability() const { return focused_; }
  const AiCapabilityPromptTemplate* selectedTemplate() const;

  // A dock or screen at most 500 high keeps the editor inside the scrolling list.
  static bool pinsEditor(int dockHeight, int screenHeight) { return dockHeight > 500 && screenHeight > 500; }
  static int templateColumns(int width) { return width >= 300 ? 2 : 1; }

 private:
  std::optional<AiAgentCapabilityGroup> selectedGroup_;
  std::optional<QString> selectedTemplateId_;
  std::optional<AiAgentCapability> focused_;
  QString scenario_;
};

}  // namespace app
