// What the main window pushes to the tool windows: a wing's message (history, model status) to the
// windows with a tab of its kind, the theme and the tool-window appearance to every tool window.
#include <QPointer>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_calls.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

QCoro::Task<void> broadcastWhileAlive(QPointer<ToolWindowCoordinator> coordinator, MessageName name, Json payload,
                                      DesktopWindowKind tab) {
  if (coordinator) co_await coordinator->broadcast(name, std::move(payload), tab);
}

}  // namespace

QCoro::Task<void> ToolWindowCoordinator::broadcast(MessageName name, Json payload, DesktopWindowKind tab) {
  std::vector<QString> receivers;
  for (const auto& [groupId, current] : groups_) {
    const auto window = groupWindow(groupId);
    if (window && current.containsKind(tab)) receivers.push_back(*window);
  }
  const ToolWindowMessage message = codec_.message(tab, name, std::move(payload));
  const std::string area = desktopWindowKindName(tab).toStdString();
  QPointer<ToolWindowCoordinator> self(this);
  for (const QString& window : receivers) {
    try {
      co_await send(window, message);
    } catch (const std::exception& e) {
      common::debugLog(area, message.method + QStringLiteral(" broadcast failed: ") + describe(e));
    }
    if (!self) co_return;
  }
}

MessageBroadcast ToolWindowCoordinator::broadcaster() {
  return [self = QPointer<ToolWindowCoordinator>(this)](MessageName name, Json payload, DesktopWindowKind tab) {
    return broadcastWhileAlive(self, name, std::move(payload), tab);
  };
}

QCoro::Task<void> ToolWindowCoordinator::setTheme(Json themePayload) {
  themePayload_ = themePayload.is_object() ? std::move(themePayload) : Json::object();
  std::optional<QString> requested;
  if (const auto id = themePayload_.find("themeId"); id != themePayload_.end() && id->is_string())
    requested = QString::fromStdString(id->get<std::string>());
  themeId_ = ThemeRegistry::resolve(requested).id;

  std::vector<QString> receivers;
  auto note = [&](const QString& window) {
    if (std::find(receivers.begin(), receivers.end(), window) == receivers.end()) receivers.push_back(window);
  };
  for (const auto& entry : groupWindows_) note(entry.second);
  for (const auto& entry : windowsByKind_) note(entry.second);
  QPointer<ToolWindowCoordinator> self(this);
  for (const QString& window : receivers) {
    try {
      const ToolWindowMessage message =
          codec_.message(DesktopWindowKind::history, kToolWindowThemeChanged, themePayload_);
      co_await send(window, message);
    } catch (const std::exception& e) {
      common::debugLog("theme", QStringLiteral("tool window sync failed: ") + describe(e));
    }
    if (!self) co_return;
  }
}

QCoro::Task<void> ToolWindowCoordinator::setToolWindowAppearance(ToolWindowAppearance appearance) {
  const ToolWindowAppearance normalised = ToolWindowAppearance::fromJson(appearance.toJson());
  if (normalised == appearance_) co_return;
  appearance_ = normalised;
  if (initialized_) co_await broadcastToolWindowAppearance();
}

QCoro::Task<void> ToolWindowCoordinator::sendToolWindowAppearance(QString window, DesktopWindowKind kind) {
  const ToolWindowMessage message = codec_.message(kind, kToolWindowAppearanceChanged,
                                                   Json{{"appearance", appearance_.toJson()}});
  co_await send(window, message);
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
