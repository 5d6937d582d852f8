#pragma once

#include <functional>

#include "app/app/main_window_services.h"

namespace app {

// The coordinator until tool windows exist: there is no tool-window group, so the tray's tools
// command shows the main window, and there is no window to forward appearance, bubble or theme to.
class StandInToolWindowCoordinator : public ToolWindowCoordinatorPort {
 public:
  explicit StandInToolWindowCoordinator(std::function<void()> showMainWindow) : showMainWindow_(std::move(showMainWindow)) {}

  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<void> disposeAll() override { co_return; }
  QCoro::Task<void> openToolsFromTray() override;
  QCoro::Task<void> showHistory() override;
  QCoro::Task<void> handleGlobalHotkey() override;
  void setHotkeyCaptureHook(Hook hook) override { hotkeyHook_ = std::move(hook); }
  QCoro::Task<void> setScreenshotBubbleEnabled(bool) override { co_return; }
  void setScreenshotBubbleConfig(const ScreenshotBubbleConfig&) override {}
  void setToolWindowAppearance(const ToolWindowAppearance&) override {}
  QCoro::Task<void> setTheme(common::Json) override { co_return; }
  MessageRegistry& messages() override { return messages_; }
  MessageRegistry& bubbleMessages() override { return bubbleMessages_; }
  void setCaptureStarters(CaptureStarters) override {}
  QCoro::Task<void> showTool(DesktopWindowKind kind, common::Json payload) override;
  QCoro::Task<void> broadcastHistoryChanged(std::optional<HistoryRecord>) override { co_return; }

 private:
  std::function<void()> showMainWindow_;
  Hook hotkeyHook_;
  // Held only: no tool window calls in.
  MessageRegistry messages_{MessageRegistry::failWith("TOOL_WINDOW_DELEGATE_NOT_FOUND")};
  MessageRegistry bubbleMessages_{MessageRegistry::replyWith(common::Json())};
};

// The capture controller until the capture overlay exists: always idle; a start is refused, and
// the user is told so in the main window, which comes back (the tray hid it for the capture).
class IdleCaptureController : public CaptureControllerPort {
 public:
  static constexpr const char* kNotice = "截图功能尚未就绪";
  // `tellUser` shows the main window with a notice.
  explicit IdleCaptureController(std::function<void(const QString& notice)> tellUser = {})
      : tellUser_(std::move(tellUser)) {}
  CapturePhase phase() const override { return CapturePhase::idle; }
  bool preservesMainSurface() const override { return false; }
  void cancel() override {}
  QCoro::Task<bool> start(CaptureOrigin origin) override;

 private:
  std::function<void(const QString&)> tellUser_;
};

// The main window's services as far as they exist in this build.
class StandInMainWindowServices : public MainWindowServices {
 public:
  // `tellUser` shows the main window with a notice.
  StandInMainWindowServices(std::function<void()> showMainWindow,
                            std::function<void(const QString& notice)> tellUser = {})
      : coordinator_(std::move(showMainWindow)), capture_(std::move(tellUser)) {}
  ToolWindowCoordinatorPort& coordinator() override { return coordinator_; }
  CaptureControllerPort& capture() override { return capture_; }

 private:
  StandInToolWindowCoordinator coordinator_;
  IdleCaptureController capture_;
};

}  // namespace app
