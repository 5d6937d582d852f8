#pragma once

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace app {

// What lies behind the floating panels of a page, blurred, for panels that let it show through
// (frosted glass). The page installs one as its child and says when it can be drawn; panels
// inside the page, or opened from a control inside it, find it through their ancestors.
class GlassBackdrop : public QObject {
  Q_OBJECT
 public:
  // Draws the page's content behind `area` (page coordinates) with the painter given.
  using PaintBehind = std::function<void(QPainter& painter, const QRect& area)>;
  // Worked out at a quarter of the size: a blur this wide loses nothing to it.
  static constexpr int kDownscale = 4;

  GlassBackdrop(QWidget* page, PaintBehind paintBehind);
  // The backdrop of the nearest ancestor page that has one; none elsewhere.
  static GlassBackdrop* of(const QWidget* widget);

  // Until then panels show no blur (the page's first frame has no time for it).
  void setReady(bool ready);
  bool isReady() const { return ready_; }
  // The page's content changed as a whole (a new picture): panels blur it again.
  void contentChanged();
  // The content behind `widget` blurred with a Gaussian of `sigma` logical pixels, at
  // 1 / kDownscale of the widget's size; null while not ready.
  QImage behind(const QWidget* widget, double sigma) const;
  QRect rectOf(const QWidget* widget) const;

 signals:
  // What lies behind changed (or became drawable): panels work out their blur again.
  void changed();

 private:
  QWidget* page_;
  PaintBehind paintBehind_;
  bool ready_ = false;
};

// One panel's blurred backdrop, worked out again only when the panel moves or resizes (after
// the event, never while painting) or the backdrop changes.
class GlassBackdropCache : public QObject {
  Q_OBJECT
 public:
  // `anchor` is where the backdrop is looked for (the panel itself, or the control a floating
  // panel was opened from).
  GlassBackdropCache(QWidget* panel, double sigma, QWidget* anchor = nullptr);
  // Draws the blur inside `shape` (panel coordinates); nothing without one.
  void paint(QPainter& painter, const QPainterPath& shape) const;
  const QImage& image() const { return image_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void schedule();
  void refresh();

  QWidget* panel_;
  QPointer<QWidget> anchor_;
  double sigma_;
  QPointer<GlassBackdrop> backdrop_;
  QImage image_;
  QRect imageRect_;
  bool queued_ = false;
};

}  // namespace app
