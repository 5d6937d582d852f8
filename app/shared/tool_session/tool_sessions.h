#pragma once

#include <map>
#include <memory>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/shared/tool_session/tool_session.h"

namespace app {

// One session per kind, for the engine's life.
class ToolSessions {
 public:
  ToolSessions();
  ToolSession& of(DesktopWindowKind kind) { return *sessions_.at(kind); }
  // A tool that is part of the build replaces its kind's stand-in, before the window's registry
  // takes the sessions' messages.
  void install(DesktopWindowKind kind, std::unique_ptr<ToolSession> session) { sessions_[kind] = std::move(session); }
  // Every session adds the messages it answers.
  void addMessages(MessageRegistry& registry);

 private:
  std::map<DesktopWindowKind, std::unique_ptr<ToolSession>> sessions_;
};

}  // namespace app
