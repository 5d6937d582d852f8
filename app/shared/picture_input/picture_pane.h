#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "app/features/ocr/ocr_image_crop_geometry.h"

class QLabel;

namespace app {

class OcrPanelIconButton;
class ToolWindowEmptyState;

// What the owning page passes in; the pane keeps none of it.
struct OcrImagePaneState {
  std::optional<ToolInput> input;
  bool cropApplied = false;  // the image shown is a crop: offers the restore button
  OcrZoomMode zoomMode = OcrZoomMode::fit;
  double zoom = 1.0;
  bool cropping = false;
  std::optional<QRectF> cropRect;  // in image pixels
  bool compact = false;
};

struct OcrImagePaneCallbacks {
  std::function<void(double factor)> onZoomChanged;
  std::function<void(bool cropping)> onCroppingChanged;
  std::function<void(QRectF rect)> onCropChanged;
  std::function<void()> onConfirmCrop;
  std::function<void()> onRestoreOriginal;
};

// The image canvas: the picture fitted or zoomed, the crop frame, the overview, and either the crop
// drag (in crop mode) or a free pan-and-zoom view of its own.
class OcrImageCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit OcrImageCanvas(QWidget* parent = nullptr);
  void setState(const OcrImagePaneState& state, std::function<void(QRectF)> onCropChanged);
  OcrImageCropGeometry geometry() const;
  // The viewer's own transform (pan and wheel zoom outside crop mode).
  double viewScale() const { return viewScale_; }
  QPointF viewOffset() const { return viewOffset_; }
  bool imageDecoded() const { return !image_.isNull(); }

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

  OcrImagePaneState state_;
  std::function<void(QRectF)> onCropChanged_;
  QString loadedPath_;
  QImage image_;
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
class OcrImagePane : public QWidget {
  Q_OBJECT
 public:
  explicit OcrImagePane(OcrImagePaneCallbacks callbacks, QWidget* parent = nullptr);
  void setState(const OcrImagePaneState& state);
  const OcrImagePaneState& state() const { return state_; }

  OcrImageCanvas* canvas() const { return canvas_; }
  QWidget* toolbar() const { return toolbar_; }
  OcrPanelIconButton* cropButton() const { return crop_; }
  OcrPanelIconButton* confirmButton() const { return confirm_; }
  OcrPanelIconButton* restoreButton() const { return restore_; }
  OcrPanelIconButton* zoomOutButton() const { return zoomOut_; }
  OcrPanelIconButton* zoomInButton() const { return zoomIn_; }
  QLabel* zoomLabel() const { return zoomLabel_; }

 private:
  OcrImagePaneCallbacks callbacks_;
  OcrImagePaneState state_;
  OcrImageCanvas* canvas_;
  QWidget* toolbar_;
  OcrPanelIconButton* crop_;
  OcrPanelIconButton* confirm_;
  OcrPanelIconButton* restore_;
  OcrPanelIconButton* zoomOut_;
  OcrPanelIconButton* zoomIn_;
  QLabel* zoomLabel_;
};

}  // namespace app
