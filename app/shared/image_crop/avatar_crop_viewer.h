#pragma once

#include "app/shared/image_crop/crop_view_transform.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace app {

enum class EditAvatarCropShape { circle, rectangle };

// The picture behind the crop window: dragged to pan, wheel to zoom about the pointer, shown
// rotated by quarter turns clockwise and scaled to cover the window. An undecodable picture
// shows the muted ground with a broken-image icon.
class AvatarCropViewer : public QWidget {
  Q_OBJECT

 public:
  AvatarCropViewer(const QByteArray& imageBytes, EditAvatarCropShape shape, QWidget* parent = nullptr);

  bool hasPicture() const { return !picture_.isNull(); }
  int quarterTurns() const { return quarterTurns_; }
  const CropViewTransform& viewTransform() const { return view_; }
  void setViewTransform(const CropViewTransform& view);

  void zoomOut();  // factor 0.8
  void zoomIn();   // factor 1.25
  void rotate();   // a quarter turn clockwise; back to zoom 1, centred

  // The window's clipped picture at `pixelRatio` image pixels per window unit; for the circle the
  // pixels outside it are transparent.
  QImage renderCrop(double pixelRatio) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void paintContent(QPainter& painter, bool roundedWindow) const;

  QImage picture_;
  EditAvatarCropShape shape_;
  int quarterTurns_ = 0;
  CropViewTransform view_;
  std::optional<QPointF> dragFrom_;
};

}  // namespace app
