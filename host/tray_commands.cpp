#include "host/tray_commands.h"

#include <string>
#include <utility>

#include "host/native_trace.h"
#include "host/tray_menu_model.h"

namespace host {

TrayCommands::TrayCommands(Hooks hooks) : hooks_(std::move(hooks)) {}

void TrayCommands::dispatchTrayCommand(int commandId) {
  const std::string line = "tray=" + std::to_string(commandId);
  writeNativeTrace(line);
  writeNativeTrace(line);
  if (commandId == 0) {
    return;
  }
  if (!channelAvailable_ || !channelReady_ || !hooks_.send) {
    pending_ = commandId;
    return;
  }
  const auto send = [this](const char* method, std::optional<common::Json> argument = std::nullopt) {
    hooks_.send(QString::fromLatin1(method), std::move(argument));
  };
  switch (commandId) {
    case kTrayCommandCapture:
      if (hooks_.hideMainWindow) hooks_.hideMainWindow();
      send("trayCaptureRequested");
      break;
    case kTrayCommandHistory:
      send("trayHistoryRequested");
      break;
    case kTrayCommandSettings:
      send("traySettingsRequested");
      break;
    case kTrayCommandStartup:
      send("trayStartupToggleRequested", common::Json(!(hooks_.startupChecked && hooks_.startupChecked())));
      break;
    case kTrayCommandHideTray:
      send("trayHideRequested");
      break;
    case kTrayCommandExit:
      if (hooks_.removeTrayIcon) hooks_.removeTrayIcon();
      send("trayExitRequested");
      break;
    case kTrayCommandShow:
      send("trayShowRequested");
      break;
    case kTrayCommandBubble:
      send("trayScreenshotBubbleToggleRequested", common::Json(!(hooks_.bubbleChecked && hooks_.bubbleChecked())));
      break;
    case kTrayCommandTools:
      send("trayToolsRequested");
      break;
    default:
      break;
  }
}

void TrayCommands::markChannelReady() {
  channelReady_ = true;
  if (pending_ != 0) {
    const int held = pending_;
    pending_ = 0;
    dispatchTrayCommand(held);
  }
}

}  // namespace host
