#include "app/features/capture/lifecycle_capture_window.h"

#include <QWidget>

#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "common/async_event.h"
#include "platform/engine/engine_view.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

LifecycleCaptureWindow::LifecycleCaptureWindow(WindowsWindowLifecycle& lifecycle,
                                               platform::WindowManager& windowManager, platform::EngineView* view)
    : lifecycle_(lifecycle), windowManager_(windowManager), view_(view) {}

bool LifecycleCaptureWindow::isVisible() const { return windowManager_.isVisible(); }
bool LifecycleCaptureWindow::isAlwaysOnTop() const { return windowManager_.isAlwaysOnTop(); }
void LifecycleCaptureWindow::setAlwaysOnTop(bool onTop) { windowManager_.setAlwaysOnTop(onTop); }
double LifecycleCaptureWindow::opacity() const { return windowManager_.opacity(); }
void LifecycleCaptureWindow::setOpacity(double opacity) { windowManager_.setOpacity(opacity); }
void LifecycleCaptureWindow::setMaximumSize(QSize size) { windowManager_.setMaximumSize(size); }
void LifecycleCaptureWindow::hide() { windowManager_.hide(); }

quint32 LifecycleCaptureWindow::nativeId() const {
  QWidget* window = windowManager_.window();
  return window && window->internalWinId() ? static_cast<quint32>(window->internalWinId()) : 0;
}

QCoro::Task<void> LifecycleCaptureWindow::nextFrame() {
  if (!view_) co_return;
  common::AsyncEvent drawn;
  view_->addNextFrameCallback(std::bind(&common::AsyncEvent::set, drawn));
  view_->forceRedraw();
  co_await drawn.wait();
}

void LifecycleCaptureWindow::requestFrame() {
  // One pixel completes a frame; the surface's content is already drawn, and a full update
  // would repaint all of a 4K desktop on every request.
  if (view_) view_->update(QRect(0, 0, 1, 1));
}

QCoro::Task<std::optional<CaptureDisplayTopology>> LifecycleCaptureWindow::getCaptureDisplayTopology() {
  const common::Json reply = co_await lifecycle_.getCaptureDisplayTopology();
  co_return captureDisplayTopologyOfReply(reply);
}
QCoro::Task<void> LifecycleCaptureWindow::setCaptureWindowTransitionsDisabled(bool disabled) {
  return lifecycle_.setCaptureWindowTransitionsDisabled(disabled);
}
QCoro::Task<void> LifecycleCaptureWindow::prepareCaptureWindow() { return lifecycle_.prepareCaptureWindow(); }
QCoro::Task<void> LifecycleCaptureWindow::setCaptureWindowBounds() { return lifecycle_.setCaptureWindowBounds(); }
QCoro::Task<void> LifecycleCaptureWindow::activateCaptureSurface() { return lifecycle_.activateCaptureSurface(); }
QCoro::Task<void> LifecycleCaptureWindow::presentCaptureFrame() { return lifecycle_.presentCaptureFrame(); }
QCoro::Task<void> LifecycleCaptureWindow::restoreCaptureWindowFrame(bool visible) {
  return lifecycle_.restoreCaptureWindowFrame(visible);
}
QCoro::Task<void> LifecycleCaptureWindow::presentRestoredFrame() { return lifecycle_.presentRestoredFrame(); }

}  // namespace app
