#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/document/annotation_gesture.h"
#include "app/core/annotation/mark.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

class QPushButton;

namespace app {

class StickyTemplateImageCache;

// What the page hands the canvas on every update; positions are image pixels.
struct SharedAnnotationCanvasInputs {
  QList<Mark> marks;
  std::optional<QString> selectedMarkId;
  std::optional<MarkType> activeTool;
  std::optional<MarkStyle> style;  // none: the tool's default style
  bool sequenceEnabled = false;
  std::optional<QString> imagePath;
  QSizeF imageSize;  // the input's pixel size; empty: the surface itself is the image
  StickyTemplateImageCache* stickyImages = nullptr;
  int polylineFinishRequest = 0;

  std::function<void(const Mark&, bool inheritSequence)> onAddMark;
  std::function<void(std::optional<Mark>)> onSelectMark;
  std::function<void(QPointF)> onMoveSelected;
  std::function<void(const QRectF&)> onResizeSelected;
  std::function<void()> onDeleteSticky;
  std::function<void(const QString& id, const QString& text)> onTextChanged;
  std::function<void(bool)> onPolylineActiveChanged;
};

// The editor's interactive surface over the image: paints the marks, and its gesture turns pointer
// input into new marks, selection, moves, resizes and inline text edits. It owns no marks; it
// works in image pixels, the view scale being one transform from the image to the widget.
class SharedAnnotationCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit SharedAnnotationCanvas(QWidget* parent = nullptr);
  ~SharedAnnotationCanvas() override;

  void setInputs(SharedAnnotationCanvasInputs inputs);
  const SharedAnnotationCanvasInputs& inputs() const { return in_; }

  // Image pixels to widget coordinates (scaled to fit, centred).
  QTransform imageToView() const;
  std::optional<QString> editingMarkId() const { return gesture_.text().editingId(); }
  AnnotationTextEditor* textEditor() const { return editor_; }
  const std::optional<Mark>& draftMark() const { return gesture_.draft(); }
  const AnnotationGesture& gesture() const { return gesture_; }
  bool hasSourceImage() const { return !sourceImage_.isNull(); }

 signals:
  void sourceImageLoaded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointF toImage(QPointF view) const;
  AnnotationGestureContext context() const;
  AnnotationPointer pointer(const QMouseEvent& event) const;
  const Mark* markById(const QString& id) const;
  void finishPolyline();
  void clearPolyline();
  void beginTextEditing(const Mark& mark);
  void endTextEditing();
  void placeOverlays();
  void loadSourceImage();

  SharedAnnotationCanvasInputs in_;
  AnnotationGesture gesture_;
  QImage sourceBitmap_, sourceImage_;
  BlurredSourceCache blurredSources_;
  QString loadedPath_;
  QPointer<AnnotationTextEditor> editor_;
  QElapsedTimer clock_;
  QPushButton* deleteButton_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
