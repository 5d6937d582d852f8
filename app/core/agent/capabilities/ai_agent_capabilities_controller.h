#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_capability_preferences.h"
#include "common/serial_queue.h"

namespace app {

inline constexpr AiAgentCapabilityGroup kAiAgentCapabilityGroups[] = {
    AiAgentCapabilityGroup::fileOperations, AiAgentCapabilityGroup::contentProcessing,
    AiAgentCapabilityGroup::browserAutomation, AiAgentCapabilityGroup::computerOperation,
    AiAgentCapabilityGroup::scriptOperation};

// The capabilities one settings card switches together, in order.
std::vector<AiAgentCapability> aiAgentCapabilityGroupMembers(AiAgentCapabilityGroup group);

struct AiAgentCapabilitiesState {
  std::map<AiAgentCapability, bool> enabled;
  bool loading = true;
  bool saving = false;
  // Why the switches could not be read; the page then shows no switch values.
  QString readFailure;

  bool isEnabled(AiAgentCapability capability) const;
  bool isGroupEnabled(AiAgentCapabilityGroup group) const;
  static AiAgentCapabilitiesState initial();
};

// The agent capability switches of the settings page. Group changes are written one after
// another in the order made; a failed write puts back what did not reach the store.
class AiAgentCapabilitiesController : public QObject {
  Q_OBJECT

 public:
  explicit AiAgentCapabilitiesController(AiAgentCapabilityPreferences preferences, QObject* parent = nullptr);

  const AiAgentCapabilitiesState& state() const { return state_; }
  // Starts the one read (not awaited); later calls do nothing.
  void start();
  // Completes when every member is written; fails with the failure of a write.
  QCoro::Task<void> setGroupEnabled(AiAgentCapabilityGroup group, bool value);

 signals:
  void stateChanged(const AiAgentCapabilitiesState& state);

 private:
  QCoro::Task<void> load();
  void setState(AiAgentCapabilitiesState state);

  AiAgentCapabilityPreferences preferences_;
  AiAgentCapabilitiesState state_ = AiAgentCapabilitiesState::initial();
  common::SerialQueue writes_;
  int pendingWrites_ = 0;
  bool started_ = false;
};

}  // namespace app
