#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/annotation_hit_test.h"
#include "app/core/annotation/mark.h"
#include "app/core/annotation/polyline_draft.h"
#include "app/core/annotation/text_edit_session.h"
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

// The editor's interactive surface over the image: paints the marks and turns pointer input into
// new marks, selection, moves, resizes and inline text edits. It owns no marks; it works in image
// pixels, the view scale being one transform from the image to the widget.
class SharedAnnotationCanvas : public QWidget {
  Q_OBJECT
 public:
  enum class DragMode { draw, move, resize };

  static constexpr double kMinShape = 8;

  explicit SharedAnnotationCanvas(QWidget* parent = nullptr);
  ~SharedAnnotationCanvas() override;

  void setInputs(SharedAnnotationCanvasInputs inputs);
  const SharedAnnotationCanvasInputs& inputs() const { return in_; }

  // Image pixels to widget coordinates (scaled to fit, centred).
  QTransform imageToView() const;
  std::optional<QString> editingMarkId() const { return text_.editingId(); }
  AnnotationTextEditor* textEditor() const { return editor_; }
  const std::optional<Mark>& draftMark() const { return draft_; }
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
  std::optional<Mark> hitMark(QPointF p) const;
  const Mark* markById(const QString& id) const;
  QList<Mark> renderList() const;
  void rebuildDraft();
  Mark newMark(MarkType type, const QRectF& rect) const;
  bool insideEditedMark(QPointF p) const;

  void tapDown(QPointF p);
  void tapUp(QPointF p);
  void dragStart(QPointF p);
  void dragUpdate(QPointF p);
  void dragEnd();
  void clearDrag();

  void addPolylineVertex(QPointF p);
  void finishPolyline();
  void clearPolyline();

  void beginTextEditing(const Mark& mark);
  void endTextEditing();
  void placeOverlays();
  void loadSourceImage();

  SharedAnnotationCanvasInputs in_;
  std::optional<QPointF> pressPos_;
  bool dragging_ = false;
  bool pressEndedEditing_ = false;  // the press only finished a text edit
  bool commitPending_ = false;       // a commit in this event turn, e.g. from the focus moving at the press
  std::optional<QPointF> dragStart_, lastPos_;
  std::optional<QRectF> draftRect_;
  QList<MarkStrokePoint> strokePoints_;
  bool penStroke_ = false;
  PolylineDraft polyline_;
  std::optional<Mark> draft_;
  std::optional<DragMode> dragMode_;
  std::optional<ResizeHandle> handle_;
  std::optional<QString> dragMarkId_;
  std::optional<QRectF> originRect_, dragRect_;
  QImage sourceBitmap_, sourceImage_;
  QString loadedPath_;
  TextEditSession text_;
  QPointer<AnnotationTextEditor> editor_;
  QElapsedTimer clock_;
  QPushButton* deleteButton_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
