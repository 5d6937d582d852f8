#include "app/shared/tool_session/tool_sessions.h"

namespace app {

ToolSessions::ToolSessions() {
  for (DesktopWindowKind kind : {DesktopWindowKind::colorPalette, DesktopWindowKind::ocr, DesktopWindowKind::translation,
                                 DesktopWindowKind::aiChat, DesktopWindowKind::annotationEditor, DesktopWindowKind::history}) {
    sessions_[kind] = std::make_unique<ToolSession>();
  }
}

void ToolSessions::addMessages(MessageRegistry& registry) {
  for (const auto& entry : sessions_) entry.second->addMessages(registry);
}

}  // namespace app
