#pragma once

#include <QMargins>
#include <QRgb>
#include <QWidget>

namespace app {

class GlassBackdropCache;

// The frosted panel under every floating control of the capture overlay: what lies behind it
// blurred (sigma 16), a near-opaque dark fill with a faint border and a soft shadow, rounded,
// around its child.
class OverlayGlass : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kFill = 0xF21E1E1E;
  static constexpr QRgb kBorder = 0x1FFFFFFF;
  static constexpr int kShadowMargin = 16;  // room for the shadow's blur around the panel
  static constexpr double kBlurSigma = 16;

  OverlayGlass(QWidget* child, QMargins padding, double radius = 8, QRgb fill = kFill, QRgb border = kBorder,
               QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // Places the panel (without its shadow margin) with its top-left at `topLeft`.
  void placePanel(QPoint topLeft);
  QSize panelSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* child_;
  GlassBackdropCache* backdrop_;
  double radius_;
  QRgb fill_;
  QRgb border_;
};

}  // namespace app
