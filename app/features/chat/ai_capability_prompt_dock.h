#pragma once

#include <QFrame>

#include <functional>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/session/ai_capability_prompt_dock_model.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class AiChatController;

// The floating capability and prompt panel over the conversation pane: templates, group tabs,
// one row per capability and the scenario editor. It keeps itself at the pane's top right.
class AiCapabilityPromptDock : public QFrame {
  Q_OBJECT
 public:
  AiCapabilityPromptDock(AiChatController& controller, std::function<void()> onClose,
                         std::function<void(const QString&)> onApply, QWidget* pane);

  // Rebuilds from the chat state (the global capabilities).
  void refresh();
  // Rebuilds only when the global capabilities changed since the last build.
  void followState();
  const AiCapabilityPromptDockModel& model() const { return model_; }
  QPlainTextEdit* scenarioInput() const { return input_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void refreshLater();
  void refreshEditor();
  void buildList();
  QWidget* buildTemplates(const std::vector<AiAgentCapability>& global);
  QWidget* buildGroupTabs();
  QWidget* buildRow(const AiCapabilityPromptDefinition& definition, bool on);
  void applyGlobal(const std::vector<AiAgentCapability>& capabilities);
  void showScenario();
  void copyScenario();

  AiChatController& controller_;
  std::function<void()> onClose_;
  std::function<void(const QString&)> onApply_;
  AiCapabilityPromptDockModel model_;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* editor_ = nullptr;
  QLabel* heading_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* apply_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  bool settingText_ = false;
  std::vector<AiAgentCapability> shown_;
};

}  // namespace app
