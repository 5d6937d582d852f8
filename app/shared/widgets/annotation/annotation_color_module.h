#pragma once

#include <QRgb>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/color_sample.h"

namespace app {

class AnnotationStyleModule;

// How one colour dot is drawn.
struct AnnotationColorDotLook {
  QRgb fill = 0;
  QRgb ring = 0;
  double ringWidth = 0;
  bool halo = false;
  bool operator==(const AnnotationColorDotLook&) const = default;
};
AnnotationColorDotLook annotationColorDotLook(QRgb color, bool selected, bool enabled);
// WCAG relative luminance of the colour's red, green and blue.
double annotationRelativeLuminance(QRgb color);
// Width of the history drop-down for n samples.
double annotationColorHistoryWidth(qsizetype samples);

// One colour circle, 16 across: a tap selects it, a long press (custom colours only) removes it.
class AnnotationColorDot : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDiameter = 16;
  static constexpr int kLongPressMs = 500;

  AnnotationColorDot(QRgb color, bool selected, bool enabled, std::function<void()> onTap,
                     std::function<void()> onLongPress, QWidget* parent = nullptr);

  QRgb color() const { return color_; }
  bool isSelected() const { return selected_; }
  bool isEnabledDot() const { return enabled_; }
  bool hasLongPress() const { return bool(onLongPress_); }
  AnnotationColorDotLook look() const { return annotationColorDotLook(color_, selected_, enabled_); }
  void tap();
  void longPress();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRgb color_;
  bool selected_;
  bool enabled_;
  std::function<void()> onTap_;
  std::function<void()> onLongPress_;
  QTimer pressTimer_;
  bool longPressed_ = false;
};

// What the colour module shows and whom it tells.
struct AnnotationColorModuleInputs {
  bool enabled = true;
  std::optional<QRgb> selectedColor;
  bool selectedColorEnabled = true;
  QList<QRgb> customColors;  // shown: the non-default ones, first 20
  QList<ColorSample> colorHistory;  // newest first
  bool historyOpen = false;
  std::optional<double> backgroundOpacity;
  std::function<void(QRgb)> onColorSelected;
  std::function<void()> onPick;
  std::function<void(const ColorSample&)> onHistorySelected;
  std::function<void(QRgb)> onDeleteCustomColor;
  std::function<void(std::optional<QString>)> onActiveModuleChanged;
  std::function<void()> onLoadColorHistory;
};

// The right-hand end of the context bar: the twelve default colours, the custom ones, the
// full-screen pick button and the history button with its drop-down.
class AnnotationColorModule : public QWidget {
  Q_OBJECT

 public:
  static constexpr auto kHistoryModuleId = "color-history";
  static constexpr int kMaxCustomShown = 20;

  explicit AnnotationColorModule(QWidget* parent = nullptr);
  void setInputs(AnnotationColorModuleInputs inputs);

  QList<AnnotationColorDot*> defaultDots() const { return defaultDots_; }
  QList<AnnotationColorDot*> customDots() const { return customDots_; }
  bool hasCustomDivider() const { return customDivider_ != nullptr; }
  QWidget* pickButton() const { return pickButton_; }
  AnnotationStyleModule* historyModule() const { return history_; }

 private:
  void rebuildDots();
  void toggleHistory();

  AnnotationColorModuleInputs in_;
  QWidget* dots_;
  QWidget* pickButton_;
  AnnotationStyleModule* history_;
  QList<AnnotationColorDot*> defaultDots_;
  QList<AnnotationColorDot*> customDots_;
  QWidget* customDivider_ = nullptr;
};

}  // namespace app
