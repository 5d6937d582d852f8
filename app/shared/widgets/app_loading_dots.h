#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace app {

// Three dots that pulse in turn while something loads.
class AppLoadingDots : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPeriodMs = 900;

  explicit AppLoadingDots(std::optional<QColor> color = std::nullopt, double dotSize = 6, double gap = 4,
                          double height = 24, QWidget* parent = nullptr);

  // Opacity of dot `index` (0, 1, 2) at controller value t.
  static double dotOpacity(int index, double t);
  double value() const { return value_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  bool reduceMotion() const { return reduceMotion_; }
  // The opacity each dot is drawn with now.
  double drawnOpacity(int index) const;
  QColor dotColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void readMotionSetting();

  std::optional<QColor> color_;
  double dotSize_, gap_, height_;
  QVariantAnimation animation_;
  double value_ = 0;
  bool reduceMotion_ = false;
};

}  // namespace app
