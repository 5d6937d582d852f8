#pragma once

// Stand-ins for the host's capture window and the desktop, shared by the capture tests. The host
// process itself is covered by the program tests.
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/capture/desktop_pixel_source.h"
#include "app/features/capture/capture_window_port.h"
#include "common/json.h"

#include <functional>
#include <string>

namespace app::testing {

// The host's side answered at once; the calls are recorded in order.
class FakeWindow : public CaptureWindowPort {
 public:
  QStringList calls;
  QSize desktop{800, 600};
  bool visible = false;
  double windowOpacity = 1;
  bool isVisible() const override { return visible; }
  bool isAlwaysOnTop() const override { return false; }
  void setAlwaysOnTop(bool) override {}
  double opacity() const override { return windowOpacity; }
  void setOpacity(double o) override { windowOpacity = o; }
  void setMaximumSize(QSize) override {}
  void hide() override { visible = false, calls << "hide"; }
  quint32 nativeId() const override { return 0; }
  QCoro::Task<void> nextFrame() override { co_return; }
  void requestFrame() override {}
  // Each display's bounds; empty: one display over the whole desktop.
  QList<QRect> displays;
  QCoro::Task<std::optional<CaptureDisplayTopology>> getCaptureDisplayTopology() override {
    const auto bounds = [](QRect r) {
      return common::Json{{"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}};
    };
    common::Json list = common::Json::array();
    for (const QRect& r : displays.isEmpty() ? QList<QRect>{QRect(QPoint(0, 0), desktop)} : displays)
      list.push_back({{"id", "D" + std::to_string(list.size() + 1)}, {"bounds", bounds(r)}, {"workArea", bounds(r)},
                      {"dpiX", 96}, {"dpiY", 96}});
    co_return captureDisplayTopologyOfReply(common::Json{{"virtualBounds", bounds(QRect(QPoint(0, 0), desktop))}, {"displays", list}});
  }
  QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool d) override { co_return record(d ? "transitionsOff" : "transitionsOn"); }
  QCoro::Task<void> prepareCaptureWindow() override { co_return record("prepareCaptureWindow"); }
  QCoro::Task<void> setCaptureWindowBounds() override { co_return record("setCaptureWindowBounds"); }
  // Runs while the surface is shown, as a key or a click that lands in that moment would.
  std::function<void()> whileActivating;
  QCoro::Task<void> activateCaptureSurface() override {
    record("activateCaptureSurface");
    if (whileActivating) whileActivating();
    co_return;
  }
  QCoro::Task<void> presentCaptureFrame() override { co_return record("presentCaptureFrame"); }
  QCoro::Task<void> restoreCaptureWindowFrame(bool v) override {
    co_return record(v ? "restoreCaptureWindowFrameVisible" : "restoreCaptureWindowFrame");
  }
  QCoro::Task<void> presentRestoredFrame() override {
    visible = true;
    co_return record("presentRestoredFrame");
  }

 private:
  void record(const char* call) { calls << QString::fromLatin1(call); }
};

// A desktop whose every pixel tells where it is.
class PatternSource : public DesktopPixelSource {
 public:
  explicit PatternSource(QSize size = {800, 600}) : size_(size) {}
  static QImage desktop(QSize size = {800, 600}) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return image;
  }
  QRect virtualBounds(QString*) override { return QRect(QPoint(0, 0), size_); }
  bool grab(QImage& image, QString*) override { return image = desktop(size_), true; }

 private:
  QSize size_;
};

}  // namespace app::testing
