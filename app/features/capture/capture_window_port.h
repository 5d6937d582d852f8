#pragma once

#include <QSize>

#include <qcoro/qcorotask.h>

#include <optional>

#include "app/core/capture/capture_display_topology.h"

namespace app {

// The main window as the capture uses it: the window manager's queries and setters and the
// host's capture-surface calls, in the names of the window lifecycle channel.
class CaptureWindowPort {
 public:
  virtual ~CaptureWindowPort() = default;

  virtual bool isVisible() const = 0;
  virtual bool isAlwaysOnTop() const = 0;
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual double opacity() const = 0;
  virtual void setOpacity(double opacity) = 0;
  virtual void setMaximumSize(QSize size) = 0;
  virtual void hide() = 0;
  // The native window id, 0 when there is none yet.
  virtual quint32 nativeId() const = 0;
  // Asks for a frame and completes after it has been drawn.
  virtual QCoro::Task<void> nextFrame() = 0;
  // Asks for a frame without waiting for it.
  virtual void requestFrame() = 0;

  // The host's display topology; none when the host has none. Throws CaptureFormatError on a
  // malformed one.
  virtual QCoro::Task<std::optional<CaptureDisplayTopology>> getCaptureDisplayTopology() = 0;
  virtual QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool disabled) = 0;
  virtual QCoro::Task<void> prepareCaptureWindow() = 0;
  virtual QCoro::Task<void> setCaptureWindowBounds() = 0;
  virtual QCoro::Task<void> activateCaptureSurface() = 0;
  virtual QCoro::Task<void> presentCaptureFrame() = 0;
  virtual QCoro::Task<void> restoreCaptureWindowFrame(bool visible) = 0;
  virtual QCoro::Task<void> presentRestoredFrame() = 0;
};

}  // namespace app
