#include "app/app/stand_in_services.h"

#include "common/log.h"

namespace app {

QCoro::Task<void> StandInToolWindowCoordinator::openToolsFromTray() {
  // Without a primary tool-window group the main window is what the user gets.
  if (showMainWindow_) showMainWindow_();
  co_return;
}

QCoro::Task<void> StandInToolWindowCoordinator::showHistory() {
  common::debugLog("tool-window", QStringLiteral("history window is not available in this build"));
  co_return;
}

QCoro::Task<void> StandInToolWindowCoordinator::showTool(DesktopWindowKind kind, common::Json) {
  throw std::runtime_error(("tool windows are not available in this build: " + desktopWindowKindName(kind)).toStdString());
  co_return;
}

QCoro::Task<void> StandInToolWindowCoordinator::handleGlobalHotkey() {
  if (hotkeyHook_) co_await hotkeyHook_();
}

QCoro::Task<bool> IdleCaptureController::start(CaptureOrigin) {
  common::debugLog("capture", QStringLiteral("screen capture is not available in this build"));
  if (tellUser_) tellUser_(QString::fromUtf8(kNotice));
  co_return false;
}

}  // namespace app
