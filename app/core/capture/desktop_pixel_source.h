#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>

namespace app {

// Where the grab's pixels come from: the live virtual-desktop rectangle (the "system metrics")
// and a copy of the whole desktop. Used from one thread at a time, but for waitUntilOffScreen,
// which may run on a thread of its own beside the others.
class DesktopPixelSource {
 public:
  virtual ~DesktopPixelSource() = default;
  // Empty with `error` set when it cannot be read.
  virtual QRect virtualBounds(QString* error) = 0;
  // An opaque image of the whole desktop (alpha 255); false with `error` on failure.
  virtual bool grab(QImage& image, QString* error) = 0;
  // Returns once `window` is off the screen (see DesktopGrabber), at most after `timeoutMs`; with
  // window 0 only makes its own connection ready.
  virtual void waitUntilOffScreen(quint32 /*window*/, int /*timeoutMs*/) {}
  // Makes ready what a grab needs (connection, shared memory) so the first grab costs no more.
  virtual void prepare() {}
  // Faults in the memory the next grab writes, unless it is still resident from the last one.
  virtual void warm() {}
  // Gives back the memory kept for grabs between captures, but for a grab's buffer of at most
  // `keepUpTo` bytes.
  virtual void releaseMemory(std::size_t /*keepUpTo*/) {}
  // Makes the last grab what `window` shows until its owner paints; false when it cannot.
  virtual bool showLastGrabBehind(quint32 /*window*/, QString* /*error*/) { return false; }
  // Takes it away again.
  virtual void clearBehind(quint32 /*window*/) {}
};

// The X11 root window, over one connection and shared-memory segment kept between grabs.
std::unique_ptr<DesktopPixelSource> makeX11DesktopPixelSource();

}  // namespace app
