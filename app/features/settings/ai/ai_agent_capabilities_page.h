#pragma once

#include <QWidget>

#include <map>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool.h"

namespace app {

class AiAgentCapabilitiesController;
class AppLoadingDots;
class AppSwitch;
class TextBlock;
struct AiAgentCapabilitiesState;

// "模型能力": one card per capability group, each switching its whole group.
class AiAgentCapabilitiesPage : public QWidget {
  Q_OBJECT

 public:
  explicit AiAgentCapabilitiesPage(AiAgentCapabilitiesController& controller, QWidget* parent = nullptr);

  AppSwitch* groupSwitch(AiAgentCapabilityGroup group) const { return switches_.at(group); }
  AppLoadingDots* loadingDots() const { return dots_; }
  QString readFailureText() const;

  QCoro::Task<void> setGroupEnabled(AiAgentCapabilityGroup group, bool value);

 private:
  void apply(const AiAgentCapabilitiesState& state);

  AiAgentCapabilitiesController& controller_;
  std::map<AiAgentCapabilityGroup, AppSwitch*> switches_;
  AppLoadingDots* dots_;
  TextBlock* readFailure_;
};

}  // namespace app
