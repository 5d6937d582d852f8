#include "app/features/capture/selection_layer.h"

#include "app/shared/widgets/annotation/sticky_delete_button.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/painter_primitives.h"
#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/selection_painter.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

namespace app {
namespace {

constexpr double kDefaultPenWidth = 4;
constexpr double kTapSlop = 4;  // a press that moves further is a drag, not a tap
// Frame, handles and their anti-aliasing around a selection edge.
constexpr double kFrameMargin = 8;

QRectF spanned(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

QPointF clampPoint(QPointF p, const QRectF& b) {
  return {std::clamp(p.x(), b.left(), b.right()), std::clamp(p.y(), b.top(), b.bottom())};
}

QRectF clampRect(const QRectF& r, const QRectF& b) {
  return spanned(clampPoint(r.topLeft(), b), clampPoint(r.bottomRight(), b));
}

// The pointer's last pixel row and column stand for the edge beyond them: the pointer never
// reaches the layer's width or height, so a drag into a corner would miss one pixel each way.
QPointF edgeSnapped(QPointF p, QSizeF layer) {
  const auto snap = [](double v, double extent) { return v >= extent - 1 ? extent : v <= 0 ? 0.0 : v; };
  return {snap(p.x(), layer.width()), snap(p.y(), layer.height())};
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

std::optional<MarkType> toolType(const std::optional<QString>& tool) {
  if (!tool) return std::nullopt;
  return enumByName<MarkType>(tool->toStdString());
}

}  // namespace

SelectionLayer::SelectionLayer(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::NoFocus);
  clock_.start();
  deleteButton_ = createStickyDeleteButton(this);
  connect(deleteButton_, &QPushButton::clicked, this, [this] {
    if (in_.onDeleteSelectedMark) in_.onDeleteSelectedMark();
  });
}

// The layers of a desktop-sized canvas leave desktop-sized buffers behind.
SelectionLayer::~SelectionLayer() { PainterLayer::releaseSpareBuffers(); }

bool SelectionLayer::isDrawingTool() const { return toolType(in_.activeTool).has_value(); }

bool SelectionLayer::inMarkSelectionMode() const {
  return in_.markSelectionMode || in_.activeTool == QStringLiteral("edit");
}

const Mark* SelectionLayer::markById(const QString& id) const {
  for (const Mark& m : in_.marks)
    if (m.id == id) return &m;
  return nullptr;
}

void SelectionLayer::setInputs(SelectionLayerInputs next) {
  const SelectionLayerInputs prev = std::exchange(in_, std::move(next));
  if (in_.polylineFinishRequest != prev.polylineFinishRequest) {
    const int request = in_.polylineFinishRequest;
    QTimer::singleShot(0, this, [this, request] {
      if (isVisible() && in_.polylineFinishRequest == request) finishPolyline();
    });
  }
  if (prev.activeTool == QStringLiteral("polyline") && in_.activeTool != QStringLiteral("polyline")) {
    QTimer::singleShot(0, this, [this] {
      if (in_.activeTool != QStringLiteral("polyline")) resetPolyline();
    });
  }
  if (draft_ && in_.activeTool && in_.currentStyle) draft_ = draft_->copyWith({.style = *in_.currentStyle});
  if (in_.stickyImages != prev.stickyImages && in_.stickyImages)
    connect(in_.stickyImages, &StickyTemplateImageCache::imageArrived, this, &SelectionLayer::onStickyImageArrived,
            Qt::UniqueConnection);

  const TextEditSession::Update text = text_.update(prev.marks, in_.marks);
  if (text.ended && editor_) editor_->deleteLater();
  if (text.opened) beginTextEditing(*text.opened, false);
  syncEditor();
  setCursor(inMarkSelectionMode() ? Qt::PointingHandCursor : Qt::CrossCursor);

  const bool onlySelection = prev.marks == in_.marks && prev.selectedMarkId == in_.selectedMarkId &&
                             prev.selectionStyle == in_.selectionStyle &&
                             prev.themeSelectionColor == in_.themeSelectionColor &&
                             prev.sourceBitmap.cacheKey() == in_.sourceBitmap.cacheKey() &&
                             prev.sourceImage.cacheKey() == in_.sourceImage.cacheKey();
  if (onlySelection) {
    const bool same = prev.selection.has_value() == in_.selection.has_value() &&
                      (!prev.selection || sameRect(*prev.selection, *in_.selection));
    if (!same) repaintSelectionChange(prev.selection, in_.selection);
  } else {
    update();
  }
  updateDeleteButton();
}

void SelectionLayer::onStickyImageArrived() {
  // Only sticky notes show the pictures: the layer covers the whole desktop, and the templates
  // loaded for the context bar must not repaint all of it.
  const auto sticky = [](const Mark& mark) { return mark.type == MarkType::sticky; };
  if (std::any_of(in_.marks.cbegin(), in_.marks.cend(), sticky) || (draft_ && sticky(*draft_))) update();
}

QRectF SelectionLayer::moveRect(const QRectF& r, QPointF d, QSizeF layer) {
  const double left = std::clamp(r.left() + d.x(), 0.0, std::max(layer.width() - r.width(), 0.0));
  const double top = std::clamp(r.top() + d.y(), 0.0, std::max(layer.height() - r.height(), 0.0));
  return QRectF(left, top, r.width(), r.height());
}

Mark SelectionLayer::makeMark(const QRectF& rect, QList<QPointF> pathPoints, QList<MarkStrokePoint> strokePoints) {
  Mark m;
  m.id = QStringLiteral("mark-%1-%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(markCounter_++);
  m.type = toolType(in_.activeTool).value_or(MarkType::rect);
  m.rect = rect;
  m.style = in_.currentStyle.value_or(MarkStyle::withColor(0xFF60A5FA));
  if (m.type == MarkType::text) m.text = QStringLiteral("标注");
  if (m.type == MarkType::sticky) m.text = QStringLiteral("添加便签");
  m.pathPoints = std::move(pathPoints);
  m.strokePoints = std::move(strokePoints);
  return m;
}

std::optional<Mark> SelectionLayer::hitMark(QPointF p) const {
  if (const Mark* m = kCaptureHitTest.markAt(in_.marks, p)) return *m;
  return std::nullopt;
}

void SelectionLayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  pressPoint_ = p;
  pressMoved_ = false;
  if (in_.onCursorMoved) in_.onCursorMoved(p);
  pressEndedEditing_ = commitPending_ || text_.editedMark(in_.marks);
  if (text_.editedMark(in_.marks)) {
    if (text_.contains(in_.marks, p)) return;
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }
  if (inMarkSelectionMode()) {
    if (in_.onSelectMark) in_.onSelectMark(hitMark(p));
    return;
  }
  if (in_.activeTool == QStringLiteral("polyline")) return;
  if (!isDrawingTool() || in_.moveSelectionHeld) {
    dragStart_ = p;
    dragBounds_ = in_.selection;
    if (!in_.selection) {
      dragMode_ = DragMode::select;
    } else {
      const QRectF& s = *in_.selection;
      const bool inside = s.left() <= p.x() && p.x() <= s.right() && s.top() <= p.y() && p.y() <= s.bottom();
      const std::optional<ResizeHandle> handle = kCaptureHitTest.handleAt(s, p);
      if (in_.moveSelectionHeld && inside) dragMode_ = DragMode::move;
      else if (handle) dragMode_ = DragMode::resize, activeHandle_ = handle;
      else dragMode_ = inside ? DragMode::move : DragMode::select;
    }
    update();
    return;
  }
  if (!in_.selection || !in_.selection->contains(p)) return;
  dragMode_ = DragMode::draw;
  dragStart_ = p;
  dragBounds_ = in_.selection;
  const std::optional<Mark> before = draft_;
  if (toolType(in_.activeTool) == MarkType::pen) {
    strokePoints_ = {FreehandStrokeGeometry::pointFromEvent(*event)};
    const double width = in_.currentStyle ? in_.currentStyle->strokeWidth : kDefaultPenWidth;
    draft_ = makeMark(FreehandStrokeGeometry::bounds(strokePoints_, width), {}, strokePoints_);
  } else {
    strokePoints_.clear();
    draft_ = makeMark(QRectF(p, QSizeF(0, 0)));
  }
  repaintDraftChange(before, draft_);
}

void SelectionLayer::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (pressPoint_ && distance(p, *pressPoint_) > kTapSlop) pressMoved_ = true;
  if (in_.onCursorMoved) in_.onCursorMoved(p);
  if (!(event->buttons() & Qt::LeftButton)) {
    // Hover: the polyline's provisional next point.
    if (in_.activeTool == QStringLiteral("polyline") && !polyline_.isEmpty() && in_.selection) {
      if (!polyline_.hover(clampPoint(p, *in_.selection))) return;
      const std::optional<Mark> before = draft_;
      rebuildPolylineDraft();
      repaintDraftChange(before, draft_);
    }
    return;
  }
  if (in_.activeTool == QStringLiteral("polyline") || !dragMode_ || !dragStart_) return;
  const QSizeF layer = size();
  switch (*dragMode_) {
    case DragMode::draw: {
      const QRectF region = dragBounds_.value_or(QRectF(QPointF(0, 0), layer));
      const std::optional<Mark> before = draft_;
      if (toolType(in_.activeTool) == MarkType::pen) {
        MarkStrokePoint sample = FreehandStrokeGeometry::pointFromEvent(*event);
        sample.position = clampPoint(sample.position, region);
        strokePoints_ = FreehandStrokeGeometry::appendPoint(strokePoints_, sample);
        const double width = in_.currentStyle ? in_.currentStyle->strokeWidth : kDefaultPenWidth;
        draft_ = makeMark(FreehandStrokeGeometry::bounds(strokePoints_, width), {}, strokePoints_);
      } else {
        const QRectF r = clampRect(spanned(*dragStart_, p), region);
        const QPointF end = clampPoint(p, region);
        QList<QPointF> path;
        if (toolType(in_.activeTool) == MarkType::arrow) path = AnnotationPathGeometry::normalize({*dragStart_, end}, r);
        draft_ = makeMark(r, path);
      }
      repaintDraftChange(before, draft_);
      break;
    }
    case DragMode::select: {
      const QRectF r = spanned(edgeSnapped(*dragStart_, layer), edgeSnapped(p, layer));
      if (in_.onSelectionChanged)
        in_.onSelectionChanged(r.width() < kMinSelection || r.height() < kMinSelection ? std::nullopt
                                                                                        : std::optional<QRectF>(r));
      break;
    }
    case DragMode::move:
      if (dragBounds_ && in_.onSelectionChanged) in_.onSelectionChanged(moveRect(*dragBounds_, p - *dragStart_, layer));
      break;
    case DragMode::resize:
      if (dragBounds_ && activeHandle_ && in_.onSelectionChanged)
        in_.onSelectionChanged(resizeRect(*dragBounds_, *activeHandle_, edgeSnapped(p, layer), QRectF(QPointF(0, 0), layer)));
      break;
  }
}

void SelectionLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  const bool tap = pressPoint_ && !pressMoved_;
  pressPoint_.reset();
  if (in_.activeTool == QStringLiteral("polyline")) {
    if (tap) onTap(p);
    return;
  }
  if (dragMode_ == DragMode::draw && dragStart_) {
    if (toolType(in_.activeTool) == MarkType::pen) {
      MarkStrokePoint sample = FreehandStrokeGeometry::pointFromEvent(*event);
      sample.position = clampPoint(sample.position, dragBounds_.value_or(QRectF(QPointF(0, 0), size())));
      strokePoints_ = FreehandStrokeGeometry::appendPoint(strokePoints_, sample);
      const double width = in_.currentStyle ? in_.currentStyle->strokeWidth : kDefaultPenWidth;
      if (!strokePoints_.isEmpty() && in_.onAddMark)
        in_.onAddMark(makeMark(FreehandStrokeGeometry::bounds(strokePoints_, width), {}, strokePoints_));
    } else {
      QRectF r = spanned(*dragStart_, p);
      QPointF end = p;
      if (dragBounds_) r = clampRect(r, *dragBounds_), end = clampPoint(p, *dragBounds_);
      const bool arrow = toolType(in_.activeTool) == MarkType::arrow;
      const bool accepted = arrow ? distance(*dragStart_, end) >= kMinMark : r.width() >= kMinMark && r.height() >= kMinMark;
      if (accepted && in_.onAddMark)
        in_.onAddMark(makeMark(r, arrow ? AnnotationPathGeometry::normalize({*dragStart_, end}, r) : QList<QPointF>{}));
      else if (tap && !pressEndedEditing_ && toolType(in_.activeTool) == MarkType::text)
        startTextBox(p);
    }
  }
  resetDrag();
  if (tap) onTap(p);
}

void SelectionLayer::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt's own double-click stands for the second press; our tap timing decides what it means.
  mousePressEvent(event);
}

void SelectionLayer::onTap(QPointF p) {
  if (in_.activeTool == QStringLiteral("polyline")) {
    addPolylinePoint(p);
    return;
  }
  if (text_.contains(in_.marks, p)) return;
  if (text_.tap(p, clock_.elapsed())) {
    if (const auto hit = hitMark(p)) beginTextEditing(*hit, true);
  }
}

// A click with the text tool opens a text box at the pointer, kept inside the selection.
void SelectionLayer::startTextBox(QPointF p) {
  if (!dragBounds_ || !in_.onAddMark) return;
  const QRectF& s = *dragBounds_;
  QRectF box = TextEditSession::clickBox(p);
  box.moveLeft(std::max(s.left(), std::min(box.left(), s.right() - box.width())));
  box.moveTop(std::max(s.top(), std::min(box.top(), s.bottom() - box.height())));
  in_.onAddMark(makeMark(box.intersected(s)));
}

void SelectionLayer::resetDrag() {
  if (in_.activeTool == QStringLiteral("polyline")) return;
  const std::optional<Mark> before = draft_;
  const bool wasResizing = dragMode_ == DragMode::resize;
  dragMode_.reset();
  activeHandle_.reset();
  dragStart_.reset();
  dragBounds_.reset();
  draft_.reset();
  strokePoints_.clear();
  repaintDraftChange(before, draft_);
  if (wasResizing && in_.selection) repaintSelectionChange(in_.selection, in_.selection);
}

void SelectionLayer::addPolylinePoint(QPointF p) {
  if (!in_.selection || !in_.selection->contains(p)) return;
  const bool first = polyline_.isEmpty();
  if (!polyline_.add(clampPoint(p, *in_.selection))) return;
  const std::optional<Mark> before = draft_;
  rebuildPolylineDraft();
  if (first && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(true);
  repaintDraftChange(before, draft_);
}

void SelectionLayer::rebuildPolylineDraft() {
  const std::optional<PolylineDraft::Shape> shape = polyline_.draft();
  draft_ = shape ? std::optional<Mark>(makeMark(shape->rect, shape->pathPoints)) : std::nullopt;
}

void SelectionLayer::finishPolyline() {
  const std::optional<PolylineDraft::Shape> shape = polyline_.finished();
  if (shape && in_.onAddMark) {
    Mark m = makeMark(shape->rect, shape->pathPoints);
    m.type = MarkType::polyline;
    resetPolyline();
    in_.onAddMark(m);
    return;
  }
  resetPolyline();
}

void SelectionLayer::resetPolyline() {
  const std::optional<Mark> before = draft_;
  const bool had = polyline_.clear();
  draft_.reset();
  if (had && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(false);
  if (isVisible()) repaintDraftChange(before, draft_);
}

void SelectionLayer::beginTextEditing(const Mark& mark, bool selectFirst) {
  if (!TextEditSession::isTextKind(mark)) return;
  if (selectFirst && in_.onSelectMark) in_.onSelectMark(mark);
  if (!text_.begin(mark)) return;
  if (editor_) editor_->deleteLater();
  syncEditor();
  update();
}

void SelectionLayer::syncEditor() {
  const Mark* m = text_.editedMark(in_.marks);
  if (!m) return;
  const bool sticky = m->type == MarkType::sticky;
  const QRectF area = TextEditSession::editorRect(*m);
  if (!editor_) {
    const QString id = m->id;
    editor_ = new AnnotationTextEditor(m->text.value_or(QString()), m->style, sticky,
                                       [this, id](const QString& text) { commitText(id, text); }, this);
    editor_->show();
  } else {
    editor_->updateText(m->text.value_or(QString()));
  }
  editor_->setGeometry(area.toAlignedRect());
}

void SelectionLayer::commitText(const QString& id, const QString& text) {
  if (!text_.commit(id)) return;
  commitPending_ = true;
  QTimer::singleShot(0, this, [this] { commitPending_ = false; });
  if (editor_) editor_->deleteLater();
  if (in_.onUpdateMarkText) in_.onUpdateMarkText(id, text);
  update();
}

void SelectionLayer::updateDeleteButton() {
  const Mark* m = in_.selectedMarkId ? markById(*in_.selectedMarkId) : nullptr;
  if (!m || m->type != MarkType::sticky) {
    deleteButton_->hide();
    return;
  }
  const QRectF r = m->rect.normalized();
  deleteButton_->move(QPointF(std::max(r.right() - 12, 0.0), std::max(r.top() - 12, 2.0)).toPoint());
  deleteButton_->show();
  deleteButton_->raise();
}

QString SelectionLayer::sizeLabelText(const QRectF& s) const {
  const double ratio = devicePixelRatioF();
  return QStringLiteral("%1 × %2").arg(std::lround(s.width() * ratio)).arg(std::lround(s.height() * ratio));
}

QRectF SelectionLayer::sizeLabelRect(const QRectF& s) const {
  QFont font = this->font();
  font.setPixelSize(11);
  const QFontMetricsF metrics(font);
  const QSizeF text(metrics.horizontalAdvance(sizeLabelText(s)), 11);
  return QRectF(QPointF(s.left(), std::max(s.top() - 31, 8.0)), text + QSizeF(16, 16));
}

void SelectionLayer::repaintSelectionChange(const std::optional<QRectF>& before, const std::optional<QRectF>& after) {
  // The dimming changes where exactly one of the two covers; frame, handles, centre cross and
  // size label change around each.
  QRegion dirty;
  const auto around = [&](const QRectF& s) {
    const QRect outer = s.adjusted(-kFrameMargin, -kFrameMargin, kFrameMargin, kFrameMargin).toAlignedRect();
    const QRect inner = s.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin).toAlignedRect();
    dirty += inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer);
    const QPointF c = s.center();
    dirty += QRectF(c - QPointF(8, 8), QSizeF(16, 16)).toAlignedRect();
    dirty += sizeLabelRect(s).adjusted(-2, -2, 2, 2).toAlignedRect();
  };
  const QRegion beforeArea = before ? QRegion(before->toAlignedRect()) : QRegion();
  const QRegion afterArea = after ? QRegion(after->toAlignedRect()) : QRegion();
  if (!before || !after) dirty += rect();  // the whole page dims or lights up
  else dirty += beforeArea.xored(afterArea);
  if (before) around(*before);
  if (after) around(*after);
  update(dirty);
}

void SelectionLayer::repaintDraftChange(const std::optional<Mark>& before, const std::optional<Mark>& after) {
  const auto area = [](const Mark& m) {
    const double grow = std::max(m.style.strokeWidth, 2.0) * 3 + 24;  // arrow heads, dashes, text
    QRectF r = m.rect.normalized();
    if (m.type == MarkType::text) r.setSize(r.size().expandedTo(QSizeF(400, 120)));
    return r.adjusted(-grow, -grow, grow, grow).toAlignedRect();
  };
  QRegion dirty;
  if (before) dirty += area(*before);
  if (after) dirty += area(*after);
  if (!dirty.isEmpty()) update(dirty);
}

void SelectionLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  AnnotationPainterInputs marks;
  marks.marks = in_.marks;
  marks.draftMark = draft_;
  marks.selectedMarkId = in_.selectedMarkId;
  marks.editingMarkId = text_.editingId();
  marks.sourceBitmap = in_.sourceBitmap;
  marks.sourceImage = in_.sourceImage;
  marks.rasterCache = &cache_;
  marks.blurredSources = &blurredSources_;
  marks.mosaicTiles = &mosaicTiles_;
  marks.stickyImages = in_.stickyImages;
  AnnotationPainter(std::move(marks)).paint(p, size());
  SelectionPainter(in_.selection, in_.selectionStyle, dragMode_ == DragMode::resize, in_.themeSelectionColor)
      .paint(p, size());
  if (!in_.selection) return;
  const QRectF label = sizeLabelRect(*in_.selection);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xE01D232F));
  p.drawRoundedRect(label, 6, 6);
  QFont font = this->font();
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(QColor::fromRgba(0xFFF0F3F9));
  p.drawText(label, Qt::AlignCenter, sizeLabelText(*in_.selection));
}

}  // namespace app
