#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/shared/widgets/app_icon.h"

namespace app {

// A 24 px colour swatch; its tooltip is the colour as "#RRGGBB".
class ColorDot : public QWidget {
  Q_OBJECT

 public:
  // The box around the circle, with room for the selection shadow.
  static constexpr int kBox = 32;

  ColorDot(QRgb color, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  QRgb color() const { return color_; }
  bool isSelected() const { return selected_; }
  static QString hexText(QRgb color);
  // The ring: grey on very light colours, white when selected, the divider on very dark ones.
  static QColor borderColor(QRgb color, bool selected, QRgb divider);
  QSize sizeHint() const override { return {kBox, kBox}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRgb color_;
  bool selected_;
  std::function<void()> onTap_;
};

// A 32 px square button with an icon; the label is its tooltip.
class ColorIconButton : public QWidget {
  Q_OBJECT

 public:
  ColorIconButton(QString label, AppIcon icon, std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AppIcon icon_;
  std::function<void()> onTap_;
};

}  // namespace app
