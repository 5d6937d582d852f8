#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/document/annotation_gesture.h"
#include "app/core/annotation/mark.h"
#include "app/core/annotation/mark_raster_cache.h"
#include "app/core/annotation/mosaic_effects.h"
#include "app/core/capture/capture_selection_style.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

class QPushButton;

namespace app {

class StickyTemplateImageCache;

// What the host hands the layer on every update.
struct SelectionLayerInputs {
  std::optional<QRectF> selection;
  QList<Mark> marks;
  std::optional<QString> activeTool;
  bool markSelectionMode = false;
  std::optional<QString> selectedMarkId;
  bool moveSelectionHeld = false;
  std::optional<MarkStyle> currentStyle;
  CaptureSelectionStyle selectionStyle;
  QRgb themeSelectionColor = 0xFF60A5FA;
  QImage sourceBitmap;
  QImage sourceImage;
  int polylineFinishRequest = 0;
  StickyTemplateImageCache* stickyImages = nullptr;  // sticky note pictures; none: their decoration

  std::function<void(std::optional<QRectF>)> onSelectionChanged;
  std::function<void(QPointF)> onCursorMoved;
  std::function<void(const Mark&)> onAddMark;
  std::function<void(std::optional<Mark>)> onSelectMark;
  std::function<void()> onDeleteSelectedMark;
  std::function<void(const QString& id, const QString& text)> onUpdateMarkText;
  std::function<void(bool)> onPolylineActiveChanged;
};

// The interactive surface over the frozen desktop: its gesture drags out, moves and resizes the
// selection, draws marks with the active tool, selects marks and edits their text in place; the
// layer paints, places the inline editor and reports the edits. It owns no marks and no
// selection: it shows what the host hands back. Repaints are limited to what a change touches.
class SelectionLayer : public QWidget {
  Q_OBJECT
 public:
  explicit SelectionLayer(QWidget* parent = nullptr);

  void setInputs(SelectionLayerInputs inputs);
  const SelectionLayerInputs& inputs() const { return in_; }

  const AnnotationGesture& gesture() const { return gesture_; }
  const std::optional<Mark>& draftMark() const { return gesture_.draft(); }
  const std::optional<QString>& editingMarkId() const { return gesture_.text().editingId(); }
  AnnotationTextEditor* textEditor() const { return editor_; }
  const MarkRasterCache& rasterCache() const { return cache_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  AnnotationGestureContext context() const;
  AnnotationPointer pointer(const QMouseEvent& event) const;
  // Runs one gesture step and repaints what its draft and resizing state changed.
  void step(const std::function<void()>& run);
  void finishPolyline();
  void resetPolyline();
  void openEditor();
  void dropEditor();
  void syncEditor();
  void commitText(const QString& id, const QString& text);
  void updateDeleteButton();
  void onStickyImageArrived();
  // Repaints the areas that a selection or draft change touches.
  void repaintSelectionChange(const std::optional<QRectF>& before, const std::optional<QRectF>& after);
  void repaintDraftChange(const std::optional<Mark>& before, const std::optional<Mark>& after);
  QRectF sizeLabelRect(const QRectF& selection) const;
  QString sizeLabelText(const QRectF& selection) const;
  const Mark* markById(const QString& id) const;

  SelectionLayerInputs in_;
  AnnotationGesture gesture_;
  QElapsedTimer clock_;
  QPointer<AnnotationTextEditor> editor_;
  QPushButton* deleteButton_ = nullptr;
  MarkRasterCache cache_;
  BlurredSourceCache blurredSources_;
  MosaicTileCache mosaicTiles_;
};

}  // namespace app
