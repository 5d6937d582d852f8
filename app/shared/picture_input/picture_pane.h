#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "app/shared/picture_input/picture_crop_geometry.h"

class QLabel;

namespace app {

class ToolPanelIconButton;
class ToolWindowEmptyState;

// What the owning page passes in; the pane keeps none of it.
struct PicturePaneState {
  std::optional<ToolInput> input;
  bool cropApplied = false;  // the image shown is a crop: offers the restore button
  PictureZoomMode zoomMode = PictureZoomMode::fit;
  double zoom = 1.0;
  bool cropping = false;
  std::optional<QRectF> cropRect;  // in image pixels
  bool compact = false;
};

struct PicturePaneCallbacks {
  std::function<void(double factor)> onZoomChanged;
  std::function<void(bool cropping)> onCroppingChanged;
  std::function<void(QRectF rect)> onCropChanged;
  std::function<void()> onConfirmCrop;
  std::function<void()> onRestoreOriginal;
};

// The image canvas: the picture fitted or zoomed, the crop frame, the overview, and either the crop
// drag (in crop mode) or a free pan-and-zoom view of its own.
class PictureCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PictureCanvas(QWidget* parent = nullptr);
  void setState(const PicturePaneState& state, std::function<void(QRectF)> onCropChanged);
  PictureCropGeometry geometry() const;
  // The viewer's own transform (pan and wheel zoom outside crop mode).
  double viewScale() const { return viewScale_; }
  QPointF viewOffset() const { return viewOffset_; }
  // The decoded picture: null while it decodes and when it cannot be decoded.
  const QImage& image() const { return image_; }
  bool decoding() const { return decoding_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool hasImageFile() const;
  void loadImage();
  void clampView();
  void paintCropFrame(QPainter& p, const QRectF& frame) const;
  void paintOverview(QPainter& p) const;

  PicturePaneState state_;
  std::function<void(QRectF)> onCropChanged_;
  QString loadedPath_;
  QImage image_;
  bool decoding_ = false;
  ToolWindowEmptyState* empty_ = nullptr;
  // The drag in progress.
  std::optional<QPointF> dragStartPoint_;
  std::optional<QRectF> dragStartRect_;
  std::optional<CropDragMode> dragMode_;
  // The pan-and-zoom view.
  double viewScale_ = 1.0;
  QPointF viewOffset_;
  std::optional<QPointF> panFrom_;
};

// The image half of the OCR and translation pages: the canvas and, unless compact, its toolbar
// (crop, confirm or restore; zoom out, the factor, zoom in).
class PicturePane : public QWidget {
  Q_OBJECT
 public:
  explicit PicturePane(PicturePaneCallbacks callbacks, QWidget* parent = nullptr);
  void setState(const PicturePaneState& state);
  const PicturePaneState& state() const { return state_; }

  PictureCanvas* canvas() const { return canvas_; }
  QWidget* toolbar() const { return toolbar_; }
  ToolPanelIconButton* cropButton() const { return crop_; }
  ToolPanelIconButton* confirmButton() const { return confirm_; }
  ToolPanelIconButton* restoreButton() const { return restore_; }
  ToolPanelIconButton* zoomOutButton() const { return zoomOut_; }
  ToolPanelIconButton* zoomInButton() const { return zoomIn_; }
  QLabel* zoomLabel() const { return zoomLabel_; }

 private:
  PicturePaneCallbacks callbacks_;
  PicturePaneState state_;
  PictureCanvas* canvas_;
  QWidget* toolbar_;
  ToolPanelIconButton* crop_;
  ToolPanelIconButton* confirm_;
  ToolPanelIconButton* restore_;
  ToolPanelIconButton* zoomOut_;
  ToolPanelIconButton* zoomIn_;
  QLabel* zoomLabel_;
};

}  // namespace app
