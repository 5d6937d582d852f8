#include "app/core/capture/desktop_pixel_source.h"

#include "platform/system/desktop_grab.h"

namespace app {
namespace {

class X11DesktopPixelSource : public DesktopPixelSource {
 public:
  QRect virtualBounds(QString* error) override { return grabber_.virtualDesktopBounds(error); }
  bool grab(QImage& image, QString* error) override { return grabber_.grab(image, error); }
  void waitUntilOffScreen(quint32 window, int timeoutMs) override { grabber_.waitUntilOffScreen(window, timeoutMs); }
  void prepare() override { grabber_.prepare(); }
  void releaseMemory() override { grabber_.releasePages(); }
  bool showLastGrabBehind(quint32 window, QString* error) override { return grabber_.showLastGrabBehind(window, error); }
  void clearBehind(quint32 window) override { grabber_.clearBehind(window); }

 private:
  platform::system::DesktopGrabber grabber_;
};

}  // namespace

std::unique_ptr<DesktopPixelSource> makeX11DesktopPixelSource() { return std::make_unique<X11DesktopPixelSource>(); }

}  // namespace app
