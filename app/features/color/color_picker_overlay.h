#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/color_sample.h"

namespace app {

class PrecisePixelLoupe;
class ColorPickerCard;

// The interactive layer of the screen colour picker: pointer regions around an optional cutout,
// and a card beside the pointer with a pixel loupe and the colour's values.
class ColorPickerOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kCardWidth = 224;
  static constexpr double kCardHeight = 116;  // what the placement assumes

  struct Handlers {
    std::function<void(QPointF)> onHover;
    std::function<void(QPointF)> onPick;
  };

  ColorPickerOverlay(Handlers handlers, QWidget* parent = nullptr);

  // Everything the layer shows; the widget's size is the surface size.
  void setView(QImage displayImage, QPointF cursor, std::optional<ColorSample> sample, std::optional<QRectF> cutout);

  // The card's top-left for a cursor on a surface.
  static QPointF cardPosition(QPointF cursor, QSizeF surface);
  // The pointer regions: the whole surface, or up to four bands around a non-empty cutout.
  static QList<QRectF> hitRegions(QSizeF surface, const std::optional<QRectF>& cutout);

  ColorPickerCard* card() const { return card_; }
  const QList<QWidget*>& regions() const { return regions_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildRegions();
  void placeCard();

  Handlers handlers_;
  QPointF cursor_;
  std::optional<QRectF> cutout_;
  QList<QWidget*> regions_;
  ColorPickerCard* card_;
};

// The dark card that follows the pointer: the reading notice until a sample exists, then the
// loupe and the values.
class ColorPickerCard : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPickerCard(QWidget* parent = nullptr);
  void setView(const QImage& displayImage, const std::optional<ColorSample>& sample);
  bool reading() const { return !sample_; }
  PrecisePixelLoupe* loupe() const { return loupe_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<ColorSample> sample_;
  PrecisePixelLoupe* loupe_;
};

// An 88 x 88 pixel-exact loupe: the 11 x 11 pixels around the sample's pixel as solid blocks,
// the centre cell outlined.
class PrecisePixelLoupe : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 88;
  static constexpr int kWindow = 11;

  explicit PrecisePixelLoupe(QWidget* parent = nullptr);
  void setView(const QImage& displayImage, QPointF pixel);

  // The source window of an image around a pixel, and the outlined cell inside a box.
  static QRect sourceWindow(QSize image, QPointF pixel);
  static QRectF centreCell(QSize image, QPointF pixel, QSizeF box);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QPointF pixel_;
};

}  // namespace app
