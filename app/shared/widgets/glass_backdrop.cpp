#include "app/shared/widgets/glass_backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "app/shared/widgets/soft_shadow.h"

namespace app {

GlassBackdrop::GlassBackdrop(QWidget* page, PaintBehind paintBehind)
    : QObject(page), page_(page), paintBehind_(std::move(paintBehind)) {}

GlassBackdrop* GlassBackdrop::of(const QWidget* widget) {
  for (const QWidget* up = widget; up; up = up->parentWidget()) {
    if (auto* backdrop = up->findChild<GlassBackdrop*>(QString(), Qt::FindDirectChildrenOnly)) return backdrop;
  }
  return nullptr;
}

void GlassBackdrop::setReady(bool ready) {
  if (ready_ == ready) return;
  ready_ = ready;
  emit changed();
}

void GlassBackdrop::contentChanged() {
  if (ready_) emit changed();
}

QRect GlassBackdrop::rectOf(const QWidget* widget) const {
  return QRect(page_->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
}

QImage GlassBackdrop::behind(const QWidget* widget, double sigma) const {
  if (!ready_ || !paintBehind_ || widget->width() <= 0 || widget->height() <= 0) return {};
  const QRect rect = rectOf(widget);
  // What lies just outside the panel blurs into its edges too.
  const int pad = int(std::ceil(3 * sigma));
  const QRect area = rect.adjusted(-pad, -pad, pad, pad);
  const double scale = 1.0 / kDownscale;
  QImage image(std::max(1, int(std::ceil(area.width() * scale))), std::max(1, int(std::ceil(area.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.translate(-area.topLeft());
    paintBehind_(p, area);
  }
  blurImage(image, sigma * scale);
  const int inset = int(std::lround(pad * scale));
  return image.copy(inset, inset, std::max(1, int(std::lround(rect.width() * scale))),
                    std::max(1, int(std::lround(rect.height() * scale))));
}

GlassBackdropCache::GlassBackdropCache(QWidget* panel, double sigma, QWidget* anchor)
    : QObject(panel), panel_(panel), anchor_(anchor ? anchor : panel), sigma_(sigma) {
  panel_->installEventFilter(this);
}

bool GlassBackdropCache::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == panel_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) schedule();
  return QObject::eventFilter(watched, event);
}

void GlassBackdropCache::schedule() {
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    refresh();
  });
}

void GlassBackdropCache::refresh() {
  GlassBackdrop* backdrop = anchor_ ? GlassBackdrop::of(anchor_) : nullptr;
  if (backdrop != backdrop_) {
    if (backdrop_) disconnect(backdrop_, nullptr, this, nullptr);
    backdrop_ = backdrop;
    if (backdrop_) {
      connect(backdrop_, &GlassBackdrop::changed, this, [this] {
        imageRect_ = {};
        schedule();
      });
    }
    imageRect_ = {};
  }
  if (!backdrop_ || !panel_->isVisible()) return;
  const QRect rect = backdrop_->rectOf(panel_);
  if (rect == imageRect_ && !image_.isNull()) return;
  image_ = backdrop_->behind(panel_, sigma_);
  imageRect_ = image_.isNull() ? QRect() : rect;
  panel_->update();
}

void GlassBackdropCache::paint(QPainter& painter, const QPainterPath& shape) const {
  if (image_.isNull()) return;
  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(panel_->rect()), image_);
  painter.restore();
}

}  // namespace app
