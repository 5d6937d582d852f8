#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "common/async_event.h"
#include "common/clock.h"
#include "common/serial_queue.h"

namespace platform {
class MultiWindow;
}

namespace app {

// The main window's side of the screenshot bubble: creates its engine on first need (one creation
// at a time, ready within the time-out), decides its visibility one decision after another, and
// pushes the configuration to it.
class ScreenshotBubbleWindowHost : public QObject, public ScreenshotBubbleSurface {
  Q_OBJECT
 public:
  struct Dependencies {
    platform::MultiWindow* windows = nullptr;
    const common::Clock* clock = &common::systemClock();
    std::chrono::milliseconds readyTimeout{5000};
  };

  explicit ScreenshotBubbleWindowHost(Dependencies dependencies, QObject* parent = nullptr);
  ~ScreenshotBubbleWindowHost() override;

  // The coordinator whose start and tool windows the decisions follow; set before it starts.
  void attach(ToolWindowCoordinator* coordinator) { coordinator_ = coordinator; }

  bool isShowing() const override { return presented_; }
  void hideNow() override;
  QCoro::Task<void> synchronise() override;
  void setEnabled(bool enabled) override;
  void dismiss() override { dismissed_ = true; }
  QCoro::Task<void> setConfig(ScreenshotBubbleConfig config) override;
  void handleReady() override;
  void dispose() override;

  const std::optional<QString>& window() const { return window_; }
  const ScreenshotBubbleConfig& config() const { return config_; }
  bool dismissed() const { return dismissed_; }

 private:
  struct Creation {
    common::AsyncEvent done;
    std::exception_ptr failure;
    QString window;
  };

  QCoro::Task<void> decide();
  QCoro::Task<QString> ensureWindow();
  QCoro::Task<QString> createWindow();

  Dependencies d_;
  ToolWindowCoordinator* coordinator_ = nullptr;
  common::SerialQueue chain_;
  ScreenshotBubbleConfig config_;
  bool enabled_ = false;
  bool dismissed_ = false;
  bool presented_ = false;
  std::optional<QString> window_;
  std::shared_ptr<Creation> creation_;
  std::shared_ptr<common::AsyncEvent> ready_;
};

}  // namespace app
