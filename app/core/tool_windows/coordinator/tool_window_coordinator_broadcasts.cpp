// What the main window pushes to the tool windows: the broadcast handed to the wings and the
// tool-window appearance to every tool window.
#include <QPointer>

#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

QCoro::Task<void> broadcastWhileAlive(QPointer<ToolWindowCoordinator> coordinator, MessageName name, Json payload,
                                      DesktopWindowKind tab, const char* logLabel) {
  if (coordinator) co_await ToolWindowCoordinatorMessages::broadcast(*coordinator, name, std::move(payload), tab, logLabel);
}

}  // namespace

MessageBroadcast ToolWindowCoordinator::broadcaster() {
  return [self = QPointer<ToolWindowCoordinator>(this)](MessageName name, Json payload, DesktopWindowKind tab,
                                                        const char* logLabel) {
    return broadcastWhileAlive(self, name, std::move(payload), tab, logLabel);
  };
}

QCoro::Task<void> ToolWindowCoordinator::setToolWindowAppearance(ToolWindowAppearance appearance) {
  const ToolWindowAppearance normalised = toolWindowAppearanceFromJson(toJson(appearance));
  if (normalised == appearance_) co_return;
  appearance_ = normalised;
  if (initialized_) co_await broadcastToolWindowAppearance();
}

QCoro::Task<void> ToolWindowCoordinator::sendToolWindowAppearance(QString window, DesktopWindowKind kind) {
  QCoro::Task<NoReply> telling = ToolWindowCoordinatorMessages::lineTo(*this, window, kind)
                                     .send(kToolWindowAppearanceChangedMessage, ToolWindowAppearanceChange{appearance_}, codec_.timeId());
  co_await std::move(telling);
}

void ToolWindowCoordinator::sendAppearanceDetached(QString window, DesktopWindowKind kind) {
  [](QCoro::Task<void> sending, QString target) -> QCoro::Task<void> {
    try {
      co_await std::move(sending);
    } catch (const std::exception& e) {
      common::debugLog("tool-window", QStringLiteral("appearance for window %1 failed: %2").arg(target, describe(e)));
    }
  }(sendToolWindowAppearance(window, kind), window);
}

// Every window hears of the change: one that fails to answer is logged and the walk goes on.
QCoro::Task<void> ToolWindowCoordinator::broadcastToolWindowAppearance() {
  std::vector<std::pair<QString, DesktopWindowKind>> receivers;
  auto known = [&](const QString& window) {
    return std::any_of(receivers.begin(), receivers.end(), [&](const auto& r) { return r.first == window; });
  };
  for (const auto& [groupId, window] : groupWindows_) {
    const ToolWindowGroup* current = group(groupId);
    if (current && !known(window)) receivers.emplace_back(window, current->activeTab().kind);
  }
  for (const auto& [kind, window] : windowsByKind_) {
    if (!known(window)) receivers.emplace_back(window, kind);
  }
  QPointer<ToolWindowCoordinator> self(this);
  for (const auto& [window, kind] : receivers) {
    try {
      co_await sendToolWindowAppearance(window, kind);
    } catch (const std::exception& e) {
      common::debugLog("tool-window", QStringLiteral("appearance broadcast failed for window %1: %2").arg(window, describe(e)));
    }
    if (!self) co_return;
  }
}

}  // namespace app
