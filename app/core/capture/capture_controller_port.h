#pragma once

#include <qcoro/qcorotask.h>

namespace app {

enum class CapturePhase { idle, capturing, overlay, colorPicking, done, error };
enum class CaptureOrigin { settings, tray, toolWindow, globalHotkey, colorPalette, screenshotBubble };

// What the main window's root state uses of the capture controller.
class CaptureControllerPort {
 public:
  virtual ~CaptureControllerPort() = default;
  virtual CapturePhase phase() const = 0;
  virtual bool preservesMainSurface() const = 0;
  // Leaves an overlay or a colour pick; nothing in other phases.
  virtual void cancel() = 0;
  // True when a capture began.
  virtual QCoro::Task<bool> start(CaptureOrigin origin) = 0;
};

}  // namespace app
