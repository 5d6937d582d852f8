#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>

#include "common/expected.h"

namespace platform::system {

// The pixels of the whole virtual desktop, rows top-down, bytes B, G, R, A with
// alpha 255; `bounds` is the desktop's rectangle (its origin is the virtual origin).
struct DesktopImage {
  QRect bounds;
  QByteArray bgra;
};

// Error codes of the grabs: "noDisplay", "rootGeometryUnreadable", "emptyScreen",
// "unsupportedPixelFormat", "outOfMemory", "noPixels" (the server sent none), "noKeptGrab",
// "windowGone", "depthMismatch", "backgroundRefused", "noMonitorList"; messages start with
// "desktop grab: ".
//
// Grabs the root window again and again over one X connection and one shared-memory segment,
// both kept between grabs (a new connection and segment cost far more than the copy itself).
// Use it from one thread at a time.
class DesktopGrabber {
 public:
  DesktopGrabber();
  ~DesktopGrabber();
  DesktopGrabber(const DesktopGrabber&) = delete;
  DesktopGrabber& operator=(const DesktopGrabber&) = delete;

  // The live virtual-desktop rectangle, read from the server now.
  common::Expected<QRect> virtualDesktopBounds();
  // A copy of the root window (Format_RGB32, alpha 255); an error when the display cannot be read.
  // With shared memory the image's pixels are the segment the server wrote; the segment is
  // written again once no copy of the image is left, so a warm grab touches no fresh pages. The
  // image may outlive the grabber.
  common::Expected<QImage> grab();
  // Opens the connection and the segment for the desktop's present size and copies the desktop
  // into it once, so the next grab finds both sides of it resident (until releasePages); an error
  // when the display cannot be read.
  common::Expected<void> prepare();
  // Faults in what the next grab writes (a segment no image shows, else the image buffer) unless a
  // grab since the last releasePages already did; an error when the display cannot be read.
  common::Expected<void> warm();
  // Gives the segment's pages and the kept image buffer back to the system, but for one of at most
  // `keepUpTo` bytes, which stays resident; the segment stays attached, so the next grab only maps
  // its pages again (a segment an image still shows goes with its last image instead). The
  // server's copy of the last grab goes too.
  void releasePages(std::size_t keepUpTo = 0);
  // The server keeps the last grab: a pixmap over the shared segment where it offers such
  // pixmaps, else a copy. This makes it the background of `window`: wherever the window is exposed
  // before its owner paints (right after it is mapped), the server fills it with the grabbed
  // desktop, so a window mapped now never shows empty. The pixmap then belongs to the window, once.
  // An error when there is no grab to show or the window is gone.
  common::Expected<void> showLastGrabBehind(quint32 window);
  // Gives `window` no background again, which frees the copy on the server.
  void clearBehind(quint32 window);
  // Waits until `window` (0: none) and the frame a window manager put around it are unmapped,
  // then for one frame of a compositing manager when one runs; at most `timeoutMs` in all.
  void waitUntilOffScreen(quint32 window, int timeoutMs);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class DesktopGrab {
 public:
  // The live virtual-desktop rectangle (the root window).
  static common::Expected<QRect> virtualDesktopBounds();
  // Each monitor's rectangle in virtual-desktop pixels, from RandR.
  static common::Expected<QList<QRect>> monitorRects();
  // One grab over a connection of its own; an error when the display cannot be read.
  static common::Expected<DesktopImage> grab();
};

}  // namespace platform::system
