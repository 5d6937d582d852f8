#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace app {

// A 44 x 24 switch showing `value`; a click asks the owner to flip it through onChanged.
class AppSwitch : public QWidget {
  Q_OBJECT

 public:
  explicit AppSwitch(bool value, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

  bool value() const { return value_; }
  void setValue(bool value);  // the owner's answer to onChanged; animates over 150 ms
  void setOnChanged(std::function<void(bool)> onChanged);
  bool isEnabledSwitch() const { return static_cast<bool>(onChanged_); }
  // Knob position from 0 (left, off) to 1 (right, on), as drawn now.
  double position() const { return position_; }
  QColor trackColor() const;
  QSize sizeHint() const override { return {44, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void toggle();

  bool value_;
  std::function<void(bool)> onChanged_;
  QVariantAnimation animation_;
  double position_;
};

}  // namespace app
