// What the main window pushes to the tool windows: history and model status to the windows with a
// tab of that kind, the theme and the tool-window appearance to every tool window.
#include <QPointer>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_calls.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

QCoro::Task<void> ToolWindowCoordinator::broadcastToGroupsWithTab(DesktopWindowKind kind, ToolWindowMessage message,
                                                                  const char* area, const char* failureText) {
  std::vector<QString> receivers;
  for (const auto& [groupId, current] : groups_) {
    const auto window = groupWindow(groupId);
    if (window && current.containsKind(kind)) receivers.push_back(*window);
  }
  QPointer<ToolWindowCoordinator> self(this);
  for (const QString& window : receivers) {
    try {
      co_await send(window, message);
    } catch (const std::exception& e) {
      common::debugLog(area, QString::fromLatin1(failureText) + describe(e));
    }
    if (!self) co_return;
  }
}

QCoro::Task<void> ToolWindowCoordinator::broadcastHistoryChanged(std::optional<HistoryRecord> record) {
  Json payload = Json::object();
  if (record) payload = {{"recordId", record->id.toStdString()}, {"recordRevision", record->contentRevision}};
  ToolWindowMessage message = codec_.message(DesktopWindowKind::history, QStringLiteral("history.changed"), std::move(payload));
  co_await broadcastToGroupsWithTab(DesktopWindowKind::history, std::move(message), "history", "refresh broadcast failed: ");
}

QCoro::Task<void> ToolWindowCoordinator::broadcastOcrStatusChanged(OcrStatusChange c) {
  Json payload = {{"selectionId", c.selectionId}, {"pipelineId", c.pipelineId.toStdString()}, {"status", c.status},
                  {"downloadState", c.downloadState}, {"installed", c.installed}, {"progress", c.progress},
                  {"remainingSeconds", c.remainingSeconds}, {"errorCode", c.errorCode}, {"errorMessage", c.errorMessage},
                  {"models", c.models}};
  ToolWindowMessage message = codec_.message(DesktopWindowKind::ocr, QStringLiteral("ocr.statusChanged"), std::move(payload));
  co_await broadcastToGroupsWithTab(DesktopWindowKind::ocr, std::move(message), "ocr", "status broadcast failed: ");
}

QCoro::Task<void> ToolWindowCoordinator::broadcastTranslationStatusChanged(TranslationStatusChange c) {
  Json payload = {{"profile", c.profile}, {"modelId", c.modelId}, {"status", c.status}, {"downloadState", c.downloadState},
                  {"installed", c.installed}, {"progress", c.progress}, {"remainingSeconds", c.remainingSeconds},
                  {"errorCode", c.errorCode}, {"errorMessage", c.errorMessage}, {"models", c.models}};
  ToolWindowMessage message =
      codec_.message(DesktopWindowKind::translation, QStringLiteral("translation.statusChanged"), std::move(payload));
  co_await broadcastToGroupsWithTab(DesktopWindowKind::translation, std::move(message), "translation",
                                    "status broadcast failed: ");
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
          codec_.message(DesktopWindowKind::history, QStringLiteral("toolWindow.themeChanged"), themePayload_);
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
  const ToolWindowMessage message = codec_.message(kind, QStringLiteral("toolWindow.appearanceChanged"),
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
