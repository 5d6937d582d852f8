#include "app/core/agent/desktop/ai_agent_computer_codec.h"

namespace app {

namespace {

using common::Json;

Json stringList(const QStringList& values) {
  Json list = Json::array();
  for (const QString& value : values) list.push_back(value.toStdString());
  return list;
}

Json windowEntry(const AiAgentDesktopWindow& window) {
  return Json{{"handle", window.handle}, {"title", window.title.toStdString()}, {"processId", window.processId},
              {"left", window.left},     {"top", window.top},                  {"width", window.width},
              {"height", window.height}};
}

// The head of an input operation's answer, followed by its own entries.
Json answered(Json entries) {
  Json map{{"ok", true}, {"code", nullptr}, {"error", nullptr}};
  map.update(entries);
  return map;
}

// The entries of an operation's outcome, without the head.
Json entriesOf(const AiAgentFocusOutcome& outcome) { return Json{{"window", windowEntry(outcome.window)}}; }
Json entriesOf(const AiAgentClickOutcome& outcome) {
  return Json{{"x", outcome.x}, {"y", outcome.y}, {"button", outcome.button.toStdString()}};
}
Json entriesOf(const AiAgentDragOutcome& outcome) {
  return Json{{"startX", outcome.startX}, {"startY", outcome.startY},         {"endX", outcome.endX},
              {"endY", outcome.endY},     {"durationMs", outcome.durationMs}};
}
Json entriesOf(const AiAgentTypeProgress& progress) {
  return Json{{"characters", progress.characters}, {"typedCharacters", progress.typedCharacters}};
}
Json entriesOf(const AiAgentHotkeyOutcome& outcome) { return Json{{"keys", stringList(outcome.keys)}}; }
Json entriesOf(const std::monostate&) { return Json::object(); }

}  // namespace

Json encodeComputerOutcome(const std::vector<AiAgentDesktopWindow>& windows) {
  Json list = Json::array();
  for (const AiAgentDesktopWindow& window : windows) list.push_back(windowEntry(window));
  return list;
}

Json encodeComputerOutcome(const AiAgentLaunchOutcome& outcome) {
  Json map{{"ok", true},
           {"application", outcome.application.toStdString()},
           {"arguments", stringList(outcome.arguments)},
           {"workingDirectory", outcome.workingDirectory ? Json(outcome.workingDirectory->toStdString()) : Json()},
           {"pid", outcome.pid},
           {"launchMode", outcome.desktopEntry ? "desktopEntry" : "direct"}};
  if (outcome.desktopEntry) {
    map["resolvedName"] = outcome.desktopEntry->name.toStdString();
    map["resolvedAppId"] = outcome.desktopEntry->appId.toStdString();
  }
  return map;
}

Json encodeComputerOutcome(const AiAgentFocusOutcome& outcome) { return answered(entriesOf(outcome)); }
Json encodeComputerOutcome(const AiAgentClickOutcome& outcome) { return answered(entriesOf(outcome)); }
Json encodeComputerOutcome(const AiAgentDragOutcome& outcome) { return answered(entriesOf(outcome)); }
Json encodeComputerOutcome(const AiAgentTypeOutcome& outcome) {
  return answered(Json{{"characters", outcome.characters}});
}
Json encodeComputerOutcome(const AiAgentHotkeyOutcome& outcome) { return answered(entriesOf(outcome)); }

Json encodeComputerRefusal(const AiAgentComputerRefusal& refusal) {
  Json map{{"ok", false}, {"code", refusal.code().toStdString()}, {"error", refusal.message().toStdString()}};
  map.update(std::visit([](const auto& attempt) { return entriesOf(attempt); }, refusal.attempt()));
  return map;
}

}  // namespace app
