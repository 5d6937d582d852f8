#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {

// Glyphs drawn as rounded vector strokes on a 24 x 24 grid.
enum class AppGlyph {
  chevronLeft, chevronRight, expandMore, expandLess, close, check, add, remove, minimize, maximize, unmaximize,
  settings, visibility, visibilityOff, refresh, copy, deleteOutline, pushPin, dragIndicator, moveWindow,
  image, history, info, warning, error
};

// An icon that paints itself in a given colour into a box: a glyph, an SVG (its paint replaced by
// the colour) or a painter of the caller's. A default-constructed icon is none and paints nothing.
class AppIcon {
 public:
  using Painter = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

  AppIcon() = default;
  AppIcon(AppGlyph glyph);  // NOLINT(google-explicit-constructor): glyphs are the common case
  static AppIcon fromPainter(Painter painter);
  static AppIcon fromSvg(const QByteArray& svg);  // none when the data is not a valid SVG

  bool isNull() const { return !painter_; }
  void paint(QPainter& painter, const QRectF& box, const QColor& color) const;

 private:
  std::shared_ptr<const Painter> painter_;
};

void paintGlyph(QPainter& painter, AppGlyph glyph, const QRectF& box, const QColor& color);

// A fixed-size view of one icon. It repaints only when its colour or icon changes.
class AppIconView : public QWidget {
  Q_OBJECT

 public:
  AppIconView(AppIcon icon, QSize size, QColor color, QWidget* parent = nullptr);

  void setIcon(AppIcon icon);
  void setColor(const QColor& color);
  const QColor& color() const { return color_; }
  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  QSize size_;
  QColor color_;
};

}  // namespace app
