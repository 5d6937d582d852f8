#pragma once

#include "app/core/annotation/style_previews.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace app {

// The painters of the style swatches: values holding their inputs; a swatch repaints only when
// the new painter's inputs differ from the previous one's.
struct StrokePreviewPainter {
  double width = 2;
  QRgb color = 0;
  bool dashed = false;
  void paint(QPainter& painter, QSizeF size) const { paintStrokePreview(painter, size, width, color, dashed); }
  bool shouldRepaint(const StrokePreviewPainter& old) const { return !(*this == old); }
  bool operator==(const StrokePreviewPainter&) const = default;
};

struct ArrowPreviewPainter {
  ArrowHeadStyle head = ArrowHeadStyle::open;
  ArrowDirection direction = ArrowDirection::end;
  QRgb color = 0;
  void paint(QPainter& painter, QSizeF size) const { paintArrowPreview(painter, size, head, direction, color); }
  bool shouldRepaint(const ArrowPreviewPainter& old) const { return !(*this == old); }
  bool operator==(const ArrowPreviewPainter&) const = default;
};

struct OpacityPreviewPainter {
  QRgb color = 0;
  double opacity = 1;
  void paint(QPainter& painter, QSizeF size) const { paintOpacityPreview(painter, size, color, opacity); }
  bool shouldRepaint(const OpacityPreviewPainter& old) const { return !(*this == old); }
  bool operator==(const OpacityPreviewPainter&) const = default;
};

struct MosaicPreviewPainter {
  MosaicPattern pattern = MosaicPattern::pixel;
  void paint(QPainter& painter, QSizeF size) const { paintMosaicPreview(painter, size, pattern); }
  bool shouldRepaint(const MosaicPreviewPainter& old) const { return pattern != old.pattern; }
};

struct BlurPreviewPainter {
  BlurPattern pattern = BlurPattern::hard;
  void paint(QPainter& painter, QSizeF size) const { paintBlurPreview(painter, size, pattern); }
  bool shouldRepaint(const BlurPreviewPainter& old) const { return pattern != old.pattern; }
};

struct RadiusPreviewPainter {
  double radius = 0;
  void paint(QPainter& painter, QSizeF size) const { paintRadiusPreview(painter, size, radius); }
  bool shouldRepaint(const RadiusPreviewPainter& old) const { return radius != old.radius; }
};

struct StickyTemplatePreviewPainter {
  StickyTemplate stickyTemplate = StickyTemplate::plain;
  void paint(QPainter& painter, QSizeF size) const { paintStickyTemplateSwatch(painter, size, stickyTemplate); }
  bool shouldRepaint(const StickyTemplatePreviewPainter& old) const { return stickyTemplate != old.stickyTemplate; }
};

// A fixed-size swatch drawn by one painter. It takes no input (the pointer passes through to the
// control it sits in); setPainter repaints only when the painter says so.
template <class Painter>
class StylePreviewView : public QWidget {
 public:
  StylePreviewView(Painter painter, QSize size, QWidget* parent) : QWidget(parent), painter_(std::move(painter)) {
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  const Painter& painter() const { return painter_; }
  // True when the swatch was scheduled for a repaint.
  bool setPainter(Painter next) {
    const bool repaint = next.shouldRepaint(painter_);
    painter_ = std::move(next);
    if (repaint) update();
    return repaint;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    painter_.paint(p, QSizeF(size()));
  }

 private:
  Painter painter_;
};

class StrokePreview : public StylePreviewView<StrokePreviewPainter> {
 public:
  StrokePreview(double width, QRgb color, bool dashed, QWidget* parent = nullptr)
      : StylePreviewView({width, color, dashed}, kStrokePreviewSize.toSize(), parent) {}
};

// A stroke of width 2.
class LinePreview : public StrokePreview {
 public:
  LinePreview(QRgb color, bool dashed, QWidget* parent = nullptr) : StrokePreview(2, color, dashed, parent) {}
};

class ArrowHeadPreview : public StylePreviewView<ArrowPreviewPainter> {
 public:
  ArrowHeadPreview(ArrowHeadStyle head, QRgb color, QWidget* parent = nullptr)
      : StylePreviewView({head, ArrowDirection::end, color}, kArrowPreviewSize.toSize(), parent) {}
};

class ArrowDirectionPreview : public StylePreviewView<ArrowPreviewPainter> {
 public:
  ArrowDirectionPreview(ArrowDirection direction, ArrowHeadStyle head, QRgb color, QWidget* parent = nullptr)
      : StylePreviewView({head, direction, color}, kArrowPreviewSize.toSize(), parent) {}
};

class OpacityPreview : public StylePreviewView<OpacityPreviewPainter> {
 public:
  OpacityPreview(QRgb previewColor, double opacity, QWidget* parent = nullptr)
      : StylePreviewView({previewColor, opacity}, kOpacityPreviewSize.toSize(), parent) {}
};

class MosaicPreview : public StylePreviewView<MosaicPreviewPainter> {
 public:
  explicit MosaicPreview(MosaicPattern pattern, QWidget* parent = nullptr)
      : StylePreviewView({pattern}, kEffectPreviewSize.toSize(), parent) {}
};

class BlurPreview : public StylePreviewView<BlurPreviewPainter> {
 public:
  explicit BlurPreview(BlurPattern pattern, QWidget* parent = nullptr)
      : StylePreviewView({pattern}, kEffectPreviewSize.toSize(), parent) {}
};

class RadiusPreview : public StylePreviewView<RadiusPreviewPainter> {
 public:
  explicit RadiusPreview(double radius, QWidget* parent = nullptr)
      : StylePreviewView({radius}, kEffectPreviewSize.toSize(), parent) {}
};

// The template tile at a size of the caller's: the upload placeholder, the template's swatch, or
// the picture from the engine's shared cache, repainted when that picture arrives.
class StickyTemplatePreview : public QWidget {
 public:
  StickyTemplatePreview(StickyTemplatePreviewInputs inputs, QSize size, StickyTemplateImageCache* images,
                        QWidget* parent = nullptr);

  const StickyTemplatePreviewInputs& inputs() const { return inputs_; }
  // True when the tile was scheduled for a repaint.
  bool setInputs(StickyTemplatePreviewInputs inputs);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StickyTemplatePreviewInputs inputs_;
  QPointer<StickyTemplateImageCache> images_;
};

}  // namespace app
