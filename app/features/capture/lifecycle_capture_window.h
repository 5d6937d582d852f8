#pragma once

#include <QPointer>

#include "app/features/capture/capture_window_port.h"

namespace platform {
class EngineView;
class WindowManager;
}  // namespace platform

namespace app {

class WindowsWindowLifecycle;

// The main window through its window manager plug-in and the host's window lifecycle channel.
class LifecycleCaptureWindow : public CaptureWindowPort {
 public:
  LifecycleCaptureWindow(WindowsWindowLifecycle& lifecycle, platform::WindowManager& windowManager,
                         platform::EngineView* view);

  bool isVisible() const override;
  bool isAlwaysOnTop() const override;
  void setAlwaysOnTop(bool onTop) override;
  double opacity() const override;
  void setOpacity(double opacity) override;
  void setMaximumSize(QSize size) override;
  void hide() override;
  quint32 nativeId() const override;
  QCoro::Task<void> nextFrame() override;
  void requestFrame() override;

  QCoro::Task<std::optional<CaptureDisplayTopology>> getCaptureDisplayTopology() override;
  QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool disabled) override;
  QCoro::Task<void> prepareCaptureWindow() override;
  QCoro::Task<void> setCaptureWindowBounds() override;
  QCoro::Task<void> activateCaptureSurface() override;
  QCoro::Task<void> presentCaptureFrame() override;
  QCoro::Task<void> restoreCaptureWindowFrame(bool visible) override;
  QCoro::Task<void> presentRestoredFrame() override;

 private:
  WindowsWindowLifecycle& lifecycle_;
  platform::WindowManager& windowManager_;
  QPointer<platform::EngineView> view_;
};

}  // namespace app
