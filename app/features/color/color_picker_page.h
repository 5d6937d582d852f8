#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/core/annotation/color_sample.h"
#include "app/features/capture/annotation_color_picker_request.h"

namespace app {

class CaptureController;
class ColorPickerOverlay;
struct CaptureState;

// The screen colour picker over the frozen desktop of a capture. Without a request every click
// hands a sample to the capture controller; with one, the first click answers the request and
// closes the page.
class ColorPickerPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSizeF kPreservedSurface{698, 608};

  ColorPickerPage(CaptureController& controller, std::optional<AnnotationColorPickerRequest> request,
                  QWidget* parent = nullptr);
  ~ColorPickerPage() override;

  // Where the card starts: beside the cutout, else the surface's centre.
  static QPointF initialCursor(QSizeF surface, const std::optional<QRectF>& cutout);
  static QRectF preservedSurfaceCutout(QSizeF surface);

  const QImage& bitmap() const { return bitmap_; }
  QPointF effectiveCursor() const;
  std::optional<ColorSample> liveSample() const;
  ColorPickerOverlay* overlay() const { return overlay_; }
  bool requestMode() const { return bool(request_); }

 signals:
  // The page's request was answered or left: the route should close.
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onState(const CaptureState& state);
  void loadBitmap(const QString& path);
  void decodeBitmap(QString path);
  std::optional<QRectF> cutout() const;
  void refresh();
  void addColorAt(QPointF point);
  void exitPicker();
  void notifyFrameReady();

  CaptureController& controller_;
  std::optional<AnnotationColorPickerRequest> request_;
  ColorPickerOverlay* overlay_;
  QWidget* exitButton_;
  QImage bitmap_;
  QPointF cursor_;
  QString loadedPath_;
  QString pendingPath_;
  bool frameReadySent_ = false;
  bool closed_ = false;
};

}  // namespace app
