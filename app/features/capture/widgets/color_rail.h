#pragma once

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class GlassBackdropCache;

// What the colour rail shows and copies for the pixel under the cursor.
struct ColorRailSample {
  QRgb color = 0;
  QString hex;
  QString rgb;
  QString hsl;
  QPointF cursor;
  QPoint pixel;
  QRectF selection;

  // Six lines: HEX, RGB, HSL, cursor, pixel and selection; no final line break.
  QString clipboardText() const;
  // The pixel the colour picker would read under `cursor`; none until the bitmap is decoded.
  static std::optional<ColorRailSample> of(const QImage& bitmap, QSizeF surface, QPointF cursor, QRectF selection);
};

// The capture overlay's side panel: a round 5x magnifier, the colour with the cursor and pixel
// coordinates and the selection; a tap copies all of it. While the bitmap is being read it says so
// and copies nothing.
class ColorRail : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 202;

  struct Handlers {
    std::function<void(const ColorRailSample&)> onCopy;
    std::function<void()> onClose;
  };

  explicit ColorRail(Handlers handlers, QWidget* parent = nullptr);
  // `bitmap` is the decoded desktop (null while it is read); the surface is the overlay's size.
  void setView(QImage bitmap, QSizeF surface, QPointF cursor, QRectF selection);
  const std::optional<ColorRailSample>& sample() const { return sample_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRectF closeButtonRect() const;
  void paintMagnifier(QPainter& p, const QRectF& box) const;
  void paintSummary(QPainter& p, const QRectF& box) const;
  void paintParams(QPainter& p, const QRectF& box) const;

  Handlers handlers_;
  GlassBackdropCache* backdrop_;
  QImage bitmap_;
  QSizeF surface_;
  QPointF cursor_;
  QRectF selection_;
  std::optional<ColorRailSample> sample_;
};

}  // namespace app
