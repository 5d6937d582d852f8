#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"

#include <QPointer>

#include "common/exception_text.h"

namespace app {

std::vector<AiAgentCapability> aiAgentCapabilityGroupMembers(AiAgentCapabilityGroup group) {
  using C = AiAgentCapability;
  switch (group) {
    case AiAgentCapabilityGroup::fileOperations: return {C::files};
    case AiAgentCapabilityGroup::contentProcessing:
      return {C::ocr, C::translation, C::annotation, C::color, C::history, C::batch, C::documents};
    case AiAgentCapabilityGroup::browserAutomation: return {C::browser};
    case AiAgentCapabilityGroup::computerOperation: return {C::screenshot, C::windows};
    case AiAgentCapabilityGroup::scriptOperation: return {C::shell};
  }
  return {};
}

bool AiAgentCapabilitiesState::isEnabled(AiAgentCapability capability) const {
  const auto it = enabled.find(capability);
  return it != enabled.end() && it->second;
}

bool AiAgentCapabilitiesState::isGroupEnabled(AiAgentCapabilityGroup group) const {
  for (AiAgentCapability member : aiAgentCapabilityGroupMembers(group))
    if (!isEnabled(member)) return false;
  return true;
}

AiAgentCapabilitiesState AiAgentCapabilitiesState::initial() {
  AiAgentCapabilitiesState state;
  for (AiAgentCapability c : kAiAgentCapabilities) state.enabled[c] = AiAgentCapabilityPreferences::defaultEnabled(c);
  return state;
}

AiAgentCapabilitiesController::AiAgentCapabilitiesController(AiAgentCapabilityPreferences preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), writes_(this) {}

void AiAgentCapabilitiesController::start() {
  if (started_) return;
  started_ = true;
  load();
}

void AiAgentCapabilitiesController::setState(AiAgentCapabilitiesState state) {
  state_ = std::move(state);
  emit stateChanged(state_);
}

QCoro::Task<void> AiAgentCapabilitiesController::load() {
  QPointer<AiAgentCapabilitiesController> self(this);
  std::map<AiAgentCapability, bool> read;
  QString failure;
  try {
    read = co_await preferences_.readAll();
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (!self) co_return;
  AiAgentCapabilitiesState next = state_;
  next.loading = false;
  if (failure.isEmpty()) next.enabled = std::move(read);
  else next.readFailure = failure;
  setState(std::move(next));
}

QCoro::Task<void> AiAgentCapabilitiesController::setGroupEnabled(AiAgentCapabilityGroup group, bool value) {
  if (state_.loading || !state_.readFailure.isEmpty())
    throw AiAgentCapabilitiesUnreadable("the capability switches were not read; nothing is written");
  const std::vector<AiAgentCapability> members = aiAgentCapabilityGroupMembers(group);
  std::map<AiAgentCapability, bool> before;
  {
    AiAgentCapabilitiesState next = state_;
    for (AiAgentCapability m : members) {
      before[m] = next.isEnabled(m);
      next.enabled[m] = value;
    }
    next.saving = true;
    setState(std::move(next));
  }
  ++pendingWrites_;
  QPointer<AiAgentCapabilitiesController> self(this);
  std::vector<AiAgentCapability> written;
  std::exception_ptr failure;
  try {
    co_await writes_.run([this, &members, &written, value]() -> QCoro::Task<void> {
      for (AiAgentCapability m : members) {
        co_await preferences_.setEnabled(m, value);
        written.push_back(m);
      }
    });
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  AiAgentCapabilitiesState next = state_;
  next.saving = --pendingWrites_ > 0;
  if (failure) {
    for (AiAgentCapability m : members)
      if (std::find(written.begin(), written.end(), m) == written.end()) next.enabled[m] = before[m];
  }
  setState(std::move(next));
  if (failure) std::rethrow_exception(failure);
}

}  // namespace app
