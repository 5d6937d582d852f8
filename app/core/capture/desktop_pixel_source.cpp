#include "app/core/capture/desktop_pixel_source.h"

#include "platform/system/desktop_grab.h"

namespace app {
namespace {

class X11DesktopPixelSource : public DesktopPixelSource {
 public:
  QRect virtualBounds(QString* error) override {
    const common::Expected<QRect> bounds = grabber_.virtualDesktopBounds();
    if (!bounds && error) *error = bounds.error().message;
    return bounds ? *bounds : QRect();
  }
  bool grab(QImage& image, QString* error) override {
    common::Expected<QImage> grabbed = grabber_.grab();
    if (!grabbed && error) *error = grabbed.error().message;
    if (grabbed) image = std::move(grabbed).value();
    return grabbed.hasValue();
  }
  void waitUntilOffScreen(quint32 window, int timeoutMs) override { waiter_.waitUntilOffScreen(window, timeoutMs); }
  void prepare() override { (void)grabber_.prepare(); }
  void warm() override { (void)grabber_.warm(); }
  void releaseMemory(std::size_t keepUpTo) override { grabber_.releasePages(keepUpTo); }
  bool showLastGrabBehind(quint32 window, QString* error) override {
    const common::Expected<void> shown = grabber_.showLastGrabBehind(window);
    if (!shown && error) *error = shown.error().message;
    return shown.hasValue();
  }
  void clearBehind(quint32 window) override { grabber_.clearBehind(window); }

 private:
  platform::system::DesktopGrabber grabber_;
  // A connection of its own, so the wait for the hidden windows never queues behind a grab or a warm-up.
  platform::system::DesktopGrabber waiter_;
};

}  // namespace

std::unique_ptr<DesktopPixelSource> makeX11DesktopPixelSource() { return std::make_unique<X11DesktopPixelSource>(); }

}  // namespace app
