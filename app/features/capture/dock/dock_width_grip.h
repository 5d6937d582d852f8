#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The strip along the dock's right edge that drags its width within a range.
class DockWidthGrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 12;
  static constexpr int kInset = 8;  // from the dock's top and bottom

  struct Params {
    double width = 0;
    double minimum = 0;
    double maximum = 0;
    std::function<void()> onStart;
    std::function<void(double width)> onChanged;
    std::function<void(double width)> onEnd;
  };

  explicit DockWidthGrip(QWidget* parent = nullptr);
  void setParams(Params params) { params_ = std::move(params); }
  bool isDragging() const { return startWidth_.has_value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Params params_;
  // Between press and release only.
  std::optional<double> startWidth_;
  std::optional<double> startX_;
  std::optional<double> latestWidth_;
};

}  // namespace app
