#include "app/tool_group_window_page/tool_sessions.h"

namespace app {

QCoro::Task<std::optional<common::Json>> ToolSession::acceptTransfer(ToolTransfer transfer) {
  state_["transfer"] = transfer.toJson();
  co_return std::nullopt;
}

QCoro::Task<std::optional<common::Json>> ToolSession::handleMessage(QString, common::Json) { co_return std::nullopt; }

ToolSessions::ToolSessions() {
  for (DesktopWindowKind kind : {DesktopWindowKind::colorPalette, DesktopWindowKind::ocr, DesktopWindowKind::translation,
                                 DesktopWindowKind::aiChat, DesktopWindowKind::annotationEditor}) {
    sessions_[kind] = std::make_unique<ToolSession>();
  }
  sessions_[DesktopWindowKind::history] = std::make_unique<HistoryToolSession>();
}

}  // namespace app
