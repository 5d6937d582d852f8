#pragma once

#include <QList>
#include <QPair>
#include <QRgb>
#include <QWidget>

#include "app/core/capture/capture_selection_style.h"

class QPainter;

namespace app {

// Draws a sample desktop with a selection frame in a style.
struct CaptureSelectionPreviewPainter {
  CaptureSelectionStyle style;
  QRgb themeSelectionColor;

  void paint(QPainter& painter, const QSizeF& size) const;
  // The dashes along a side of a length: starts every 12 px, each 7 px or up to the side's end.
  static QList<QPair<double, double>> dashes(double length);
};

// The editor's 140 px preview box.
class CaptureSelectionStylePreview : public QWidget {
  Q_OBJECT

 public:
  explicit CaptureSelectionStylePreview(CaptureSelectionStyle style, QWidget* parent = nullptr);
  // Repaints only when the style differs from the shown one.
  void setStyle(const CaptureSelectionStyle& style);
  const CaptureSelectionStyle& style() const { return style_; }
  int repaintRequests() const { return repaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CaptureSelectionStyle style_;
  int repaints_ = 0;
};

}  // namespace app
