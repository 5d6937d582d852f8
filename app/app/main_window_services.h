#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/capture/capture_controller_port.h"
#include "app/core/history/history_record.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "common/json.h"

namespace app {

class HistoryService;

// What the main window's root state uses of the tool-window coordinator.
class ToolWindowCoordinatorPort {
 public:
  using Hook = std::function<QCoro::Task<void>()>;
  // The capture controller's starts for a tool window's request (its kind) and the bubble's
  // capture button; each answers true when the capture overlay began.
  struct CaptureStarters {
    std::function<QCoro::Task<bool>(DesktopWindowKind)> toolWindow;
    std::function<QCoro::Task<bool>()> bubble;
  };
  virtual ~ToolWindowCoordinatorPort() = default;

  virtual QCoro::Task<void> initialize() = 0;
  virtual QCoro::Task<void> disposeAll() = 0;
  virtual QCoro::Task<void> openToolsFromTray() = 0;
  // Shows the history tool window.
  virtual QCoro::Task<void> showHistory() = 0;
  // Runs the hotkey capture hook when one is installed, else does nothing.
  virtual QCoro::Task<void> handleGlobalHotkey() = 0;
  virtual void setHotkeyCaptureHook(Hook hook) = 0;
  virtual QCoro::Task<void> setScreenshotBubbleEnabled(bool enabled) = 0;
  virtual void setScreenshotBubbleConfig(const ScreenshotBubbleConfig& config) = 0;
  // Also applies it to this engine's tool-window appearance notifier.
  virtual void setToolWindowAppearance(const ToolWindowAppearance& appearance) = 0;
  // Keeps the secondary theme payload and sends it to every open tool window.
  virtual QCoro::Task<void> setTheme(common::Json payload) = 0;
  // The names the main window answers, enveloped and the bubble's bare ones; each service adds its
  // own at its start-up step.
  virtual MessageRegistry& messages() = 0;
  virtual MessageRegistry& bubbleMessages() = 0;
  virtual void setCaptureStarters(CaptureStarters starters) = 0;
  // Shows a tool with a transfer payload ({"transfer": ...}); fails when it cannot be shown.
  virtual QCoro::Task<void> showTool(DesktopWindowKind kind, common::Json payload) = 0;
  // Tells the history windows that the history changed.
  virtual QCoro::Task<void> broadcastHistoryChanged(std::optional<HistoryRecord> record) = 0;
};

// The main window's long-lived services, created by the root state's start-up order in its
// sequence. Each step that another area provides is one virtual here; a step nobody provides yet
// does nothing, so the order runs with the steps that exist.
class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  virtual ToolWindowCoordinatorPort& coordinator() = 0;
  virtual CaptureControllerPort& capture() = 0;

  virtual QCoro::Task<void> installToolWindowCaptureHook() { co_return; }
  // The AI provider catalog with its configuration hook.
  virtual QCoro::Task<void> createAiProviderCatalog() { co_return; }
  // The bubble's messages that need the main window's services.
  virtual QCoro::Task<void> installScreenshotBubbleHooks() { co_return; }
  // The bubble's "选择图片": asks for an image file and opens it in a tool; nothing without one.
  virtual QCoro::Task<void> selectImageFromScreenshotBubble() { co_return; }
  // The models root folder; empty while no models area exists.
  virtual QCoro::Task<QString> prepareModelsRoot() { co_return QString(); }
  virtual QCoro::Task<void> startHistory(QString /*modelsRoot*/) { co_return; }
  // The started history service; none before it started, when its start failed or in builds
  // without one. Its messages are registered right after the start.
  virtual HistoryService* history() const { return nullptr; }
  virtual QCoro::Task<void> installHistoryHooks() { co_return; }
  // OCR telemetry, OCR service and its messages.
  virtual QCoro::Task<void> startOcr(QString /*modelsRoot*/) { co_return; }
  virtual QCoro::Task<void> startBackgroundOcr() { co_return; }
  // Translation ledger and service with its cores.
  virtual QCoro::Task<void> startTranslation(QString /*modelsRoot*/) { co_return; }
  // The messages of the chat store and of an agent's cancel.
  virtual QCoro::Task<void> installServiceHooks() { co_return; }
  virtual QCoro::Task<void> initializeColorPaletteCoordinator() { co_return; }
};

}  // namespace app
