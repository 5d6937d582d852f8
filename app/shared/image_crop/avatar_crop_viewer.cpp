#include "app/shared/image_crop/avatar_crop_viewer.h"

#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace app {

namespace {

constexpr double kWindowCornerRadius = 6;
// Wheel pixels per e-fold of zoom, as the toolkit's interactive viewer scales; a notch of 120
// eighths of a degree counts as 20 pixels.
constexpr double kWheelScaleFactor = 200;
constexpr double kPixelsPerNotch = 20;

QImage decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

AvatarCropViewer::AvatarCropViewer(const QByteArray& imageBytes, EditAvatarCropShape shape, QWidget* parent)
    : QWidget(parent), picture_(decode(imageBytes)), shape_(shape) {
  setObjectName(QStringLiteral("avatar-crop-viewer"));
  setCursor(Qt::OpenHandCursor);
}

void AvatarCropViewer::setViewTransform(const CropViewTransform& view) {
  view_ = view;
  update();
}

void AvatarCropViewer::zoomOut() { setViewTransform(view_.zoomedAboutCentre(0.8, QSizeF(size()))); }
void AvatarCropViewer::zoomIn() { setViewTransform(view_.zoomedAboutCentre(1.25, QSizeF(size()))); }

void AvatarCropViewer::rotate() {
  quarterTurns_ = (quarterTurns_ + 1) % 4;
  setViewTransform({});
}

void AvatarCropViewer::paintContent(QPainter& p, bool roundedWindow) const {
  const QSizeF window = QSizeF(size());
  const QRectF area(QPointF(0, 0), window);
  QPainterPath clip;
  if (shape_ == EditAvatarCropShape::circle) clip.addEllipse(area);
  else if (roundedWindow) clip.addRoundedRect(area, kWindowCornerRadius, kWindowCornerRadius);
  else clip.addRect(area);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setClipPath(clip, Qt::IntersectClip);
  p.translate(view_.offset);
  p.scale(view_.scale, view_.scale);
  if (picture_.isNull()) {
    p.fillRect(area, QColor::fromRgba(colorsOf(this).bg.muted));
    const double icon = 40;
    paintGlyph(p, AppGlyph::image, QRectF(area.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
               QColor::fromRgba(colorsOf(this).icon.normal));
  } else {
    const bool sideways = quarterTurns_ % 2 == 1;
    const double w = sideways ? picture_.height() : picture_.width();
    const double h = sideways ? picture_.width() : picture_.height();
    const double cover = std::max(window.width() / w, window.height() / h);
    p.translate(area.center());
    p.rotate(90.0 * quarterTurns_);
    p.scale(cover, cover);
    p.drawImage(QPointF(-picture_.width() / 2.0, -picture_.height() / 2.0), picture_);
  }
  p.restore();
}

QImage AvatarCropViewer::renderCrop(double pixelRatio) const {
  const QSize pixels(int(std::lround(width() * pixelRatio)), int(std::lround(height() * pixelRatio)));
  if (pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(pixelRatio, pixelRatio);
  // The rounded window corners are only the frame's look; a rectangle crop keeps its corners.
  paintContent(p, false);
  return image;
}

void AvatarCropViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintContent(p, true);
}

void AvatarCropViewer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void AvatarCropViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  const QPointF delta = event->position() - *dragFrom_;
  dragFrom_ = event->position();
  setViewTransform(view_.panned(delta, QSizeF(size())));
}

void AvatarCropViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
}

void AvatarCropViewer::wheelEvent(QWheelEvent* event) {
  const double pixels =
      event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * kPixelsPerNotch : double(event->pixelDelta().y());
  if (pixels == 0) return;
  setViewTransform(view_.zoomedAbout(event->position(), std::exp(pixels / kWheelScaleFactor), QSizeF(size())));
  event->accept();
}

}  // namespace app
