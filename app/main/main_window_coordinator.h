#pragma once

#include <memory>

#include "app/app/main_window_services.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/coordinator/screenshot_bubble_window_host.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "platform/plugins/screen_info/screen_info.h"

namespace platform {
class MultiWindow;
class PluginRegistrar;
}  // namespace platform

namespace app {

// The main engine's tool-window coordinator with its screenshot bubble, as the root state uses it.
class MainWindowCoordinator : public ToolWindowCoordinatorPort {
 public:
  // `captureDisplayTopology` asks the host for the screens a desktop grab covers.
  MainWindowCoordinator(platform::PluginRegistrar& registrar, platform::MultiWindow& windows,
                        std::function<void()> showMainWindow,
                        std::function<QCoro::Task<common::Json>()> captureDisplayTopology);
  ~MainWindowCoordinator() override;

  ToolWindowCoordinator& coordinator() { return *coordinator_; }

  QCoro::Task<void> initialize() override;
  QCoro::Task<void> disposeAll() override;
  QCoro::Task<void> openToolsFromTray() override;
  QCoro::Task<void> showHistory() override;
  QCoro::Task<void> handleGlobalHotkey() override;
  void setHotkeyCaptureHook(Hook hook) override;
  QCoro::Task<void> setScreenshotBubbleEnabled(bool enabled) override;
  void setScreenshotBubbleConfig(const ScreenshotBubbleConfig& config) override;
  void setToolWindowAppearance(const ToolWindowAppearance& appearance) override;
  QCoro::Task<void> setTheme(common::Json payload) override;
  MessageRegistry& messages() override;
  MessageRegistry& bubbleMessages() override;
  void setCaptureStarters(CaptureStarters starters) override;
  QCoro::Task<void> showTool(DesktopWindowKind kind, common::Json payload) override;
  QCoro::Task<void> broadcastHistoryChanged(std::optional<HistoryRecord> record) override;

 private:
  Prefs prefs_;
  ImageOutputStore images_;
  platform::ScreenInfo screens_;
  std::unique_ptr<ScreenshotBubbleWindowHost> bubble_;
  std::unique_ptr<ToolWindowCoordinator> coordinator_;
};

}  // namespace app
