#include "app/features/annotation_editor/shared_annotation_canvas.h"

#include "app/shared/widgets/annotation/sticky_delete_button.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/sequence_badge_painter.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

namespace app {
namespace {

constexpr double kDefaultPenWidth = 4;
constexpr double kStickyInset = 12;
constexpr double kMinEditorSide = 20;
constexpr double kDragSlop = 2;  // view pixels a press moves before it is a drag

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool isTextKind(const Mark& m) { return m.type == MarkType::text || m.type == MarkType::sticky; }

QString newMarkId() { return QStringLiteral("mark-%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000); }

QPointF handleCentre(const QRectF& r, SharedAnnotationCanvas::ResizeHandle h) {
  using H = SharedAnnotationCanvas::ResizeHandle;
  switch (h) {
    case H::topLeft: return r.topLeft();
    case H::top: return {r.center().x(), r.top()};
    case H::topRight: return r.topRight();
    case H::right: return {r.right(), r.center().y()};
    case H::bottomRight: return r.bottomRight();
    case H::bottom: return {r.center().x(), r.bottom()};
    case H::bottomLeft: return r.bottomLeft();
    case H::left: return {r.left(), r.center().y()};
  }
  return r.center();
}

constexpr SharedAnnotationCanvas::ResizeHandle kHandles[] = {
    SharedAnnotationCanvas::ResizeHandle::topLeft,     SharedAnnotationCanvas::ResizeHandle::top,
    SharedAnnotationCanvas::ResizeHandle::topRight,    SharedAnnotationCanvas::ResizeHandle::right,
    SharedAnnotationCanvas::ResizeHandle::bottomRight, SharedAnnotationCanvas::ResizeHandle::bottom,
    SharedAnnotationCanvas::ResizeHandle::bottomLeft,  SharedAnnotationCanvas::ResizeHandle::left};

// Eight white squares with a blue outline around a selected mark.
void paintMarkHandles(QPainter& painter, const QRectF& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(0xFF2563EB), 1.2));
  painter.setBrush(Qt::white);
  for (auto h : kHandles) {
    const QPointF c = handleCentre(rect, h);
    painter.drawRoundedRect(QRectF(c.x() - 4, c.y() - 4, 8, 8), 2, 2);
  }
  painter.restore();
}

struct DecodedSource {
  QImage bitmap;
  QImage image;
};

DecodedSource decodeSource(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return {image.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

}  // namespace

SharedAnnotationCanvas::SharedAnnotationCanvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  clock_.start();
  deleteButton_ = createStickyDeleteButton(this);
  connect(deleteButton_, &QPushButton::clicked, this, [this] {
    if (in_.onDeleteSticky) in_.onDeleteSticky();
  });
}

SharedAnnotationCanvas::~SharedAnnotationCanvas() { *alive_ = false; }

void SharedAnnotationCanvas::setInputs(SharedAnnotationCanvasInputs inputs) {
  const SharedAnnotationCanvasInputs previous = std::exchange(in_, std::move(inputs));
  setCursor(in_.activeTool ? Qt::CrossCursor : Qt::PointingHandCursor);
  if (in_.imagePath != previous.imagePath || loadedPath_.isNull()) loadSourceImage();

  if (editingId_ && !markById(*editingId_)) endTextEditing();
  if (!editingId_) {
    for (const Mark& mark : in_.marks) {
      const bool isNew = std::none_of(previous.marks.begin(), previous.marks.end(),
                                      [&](const Mark& old) { return old.id == mark.id; });
      if (isNew && isTextKind(mark)) {
        beginTextEditing(mark);
        break;
      }
    }
  }

  if (in_.polylineFinishRequest != previous.polylineFinishRequest) {
    const int request = in_.polylineFinishRequest;
    QTimer::singleShot(0, this, [this, request] {
      if (in_.polylineFinishRequest == request) finishPolyline();
    });
  }
  if (previous.activeTool == MarkType::polyline && in_.activeTool != MarkType::polyline) {
    QTimer::singleShot(0, this, [this] {
      if (in_.activeTool != MarkType::polyline) clearPolyline();
    });
  }
  if (!in_.activeTool || (*in_.activeTool != MarkType::pen && penStroke_)) {
    penStroke_ = false;
    strokePoints_.clear();
  }
  rebuildDraft();
  placeOverlays();
  update();
}

QTransform SharedAnnotationCanvas::imageToView() const {
  const QSizeF image = in_.imageSize;
  if (image.width() < 1 || image.height() < 1) return {};
  const double scale = std::min(width() / image.width(), height() / image.height());
  const double dx = (width() - image.width() * scale) / 2;
  const double dy = (height() - image.height() * scale) / 2;
  return QTransform(scale, 0, 0, scale, dx, dy);
}

QPointF SharedAnnotationCanvas::toImage(QPointF view) const { return imageToView().inverted().map(view); }

const Mark* SharedAnnotationCanvas::markById(const QString& id) const {
  for (const Mark& m : in_.marks)
    if (m.id == id) return &m;
  return nullptr;
}

std::optional<Mark> SharedAnnotationCanvas::hitMark(QPointF p) const {
  for (auto it = in_.marks.crbegin(); it != in_.marks.crend(); ++it) {
    if (FreehandStrokeGeometry::hitTest(*it, p)) return *it;
  }
  return std::nullopt;
}

std::optional<SharedAnnotationCanvas::ResizeHandle> SharedAnnotationCanvas::hitHandle(const QRectF& rect, QPointF p) {
  for (auto h : kHandles) {
    const QPointF c = handleCentre(rect, h);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    if (dx * dx + dy * dy <= kHandleTolerance * kHandleTolerance) return h;
  }
  return std::nullopt;
}

QRectF SharedAnnotationCanvas::resizeRect(const QRectF& r, ResizeHandle h, QPointF p) {
  using H = ResizeHandle;
  double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
  const double w = r.width(), hgt = r.height();
  // Outward, a left or top edge may go as far per update as a right or bottom edge; a mark too
  // thin for the 12 px minimum is widened to it.
  if (h == H::topLeft || h == H::left || h == H::bottomLeft) left = std::clamp(p.x(), left - w, std::max(left - w, right - kMinResize));
  if (h == H::topRight || h == H::right || h == H::bottomRight) right = std::max(left + kMinResize, std::min(p.x(), right + w));
  if (h == H::topLeft || h == H::top || h == H::topRight) top = std::clamp(p.y(), top - hgt, std::max(top - hgt, bottom - kMinResize));
  if (h == H::bottomLeft || h == H::bottom || h == H::bottomRight) bottom = std::max(top + kMinResize, std::min(p.y(), bottom + hgt));
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QList<Mark> SharedAnnotationCanvas::renderList() const {
  QList<Mark> marks = in_.marks;
  if (!dragMarkId_ || !dragRect_ || !originRect_ || (dragMode_ != DragMode::move && dragMode_ != DragMode::resize)) return marks;
  for (Mark& m : marks) {
    if (m.id != *dragMarkId_) continue;
    MarkChanges c{.rect = *dragRect_};
    if (!m.strokePoints.isEmpty()) c.strokePoints = FreehandStrokeGeometry::transform(m.strokePoints, *originRect_, *dragRect_);
    m = m.copyWith(c);
  }
  return marks;
}

Mark SharedAnnotationCanvas::newMark(MarkType type, const QRectF& rect) const {
  Mark mark;
  mark.id = newMarkId();
  mark.type = type;
  mark.rect = rect;
  mark.style = in_.style ? *in_.style : defaultMarkStyle(type);
  if (type == MarkType::text) mark.text = QStringLiteral("文字标注");
  if (type == MarkType::sticky) mark.text = QStringLiteral("添加便签");
  return mark;
}

void SharedAnnotationCanvas::rebuildDraft() {
  draft_.reset();
  if (!draftRect_ || !in_.activeTool) return;
  Mark mark = newMark(*in_.activeTool, *draftRect_);
  mark.id = QStringLiteral("draft");
  mark.text.reset();
  mark.strokePoints = strokePoints_;
  if (*in_.activeTool == MarkType::polyline) {
    QList<QPointF> visible = polylineVertices_;
    if (polylineHover_ && (visible.isEmpty() || !samePoint(visible.back(), *polylineHover_))) visible.append(*polylineHover_);
    mark.pathPoints = AnnotationPathGeometry::normalize(visible, *draftRect_);
  }
  draft_ = mark;
}

bool SharedAnnotationCanvas::insideEditedMark(QPointF p) const {
  const Mark* edited = editingId_ ? markById(*editingId_) : nullptr;
  return edited && edited->rect.normalized().contains(p);
}

// --- Pointer input ---

void SharedAnnotationCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = toImage(event->position());
  if (in_.activeTool == MarkType::pen) {
    MarkStrokePoint point = FreehandStrokeGeometry::pointFromEvent(*event);
    point.position = p;
    penStroke_ = true;
    strokePoints_ = {point};
    const double width = in_.style ? in_.style->strokeWidth : kDefaultPenWidth;
    draftRect_ = FreehandStrokeGeometry::bounds(strokePoints_, width);
    rebuildDraft();
    update();
    return;
  }
  pressPos_ = event->position();
  dragging_ = false;
  tapDown(p);
}

void SharedAnnotationCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = toImage(event->position());
  if (penStroke_) {
    MarkStrokePoint point = FreehandStrokeGeometry::pointFromEvent(*event);
    point.position = p;
    strokePoints_ = FreehandStrokeGeometry::appendPoint(strokePoints_, point);
    draftRect_ = FreehandStrokeGeometry::bounds(strokePoints_, in_.style ? in_.style->strokeWidth : kDefaultPenWidth);
    rebuildDraft();
    update();
    return;
  }
  if (!(event->buttons() & Qt::LeftButton)) {
    if (in_.activeTool == MarkType::polyline && !polylineVertices_.isEmpty() &&
        (!polylineHover_ || !samePoint(*polylineHover_, p))) {
      polylineHover_ = p;
      QList<QPointF> visible = polylineVertices_;
      visible.append(p);
      draftRect_ = AnnotationPathGeometry::bounds(visible);
      rebuildDraft();
      update();
    }
    return;
  }
  if (!pressPos_) return;
  if (!dragging_) {
    if (distance(event->position(), *pressPos_) <= kDragSlop) return;
    dragging_ = true;
    if (in_.activeTool == MarkType::polyline) return;
    const QPointF start = toImage(*pressPos_);
    dragStart(insideEditedMark(start) ? p : start);
  }
  if (dragMode_) dragUpdate(p);
}

void SharedAnnotationCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = toImage(event->position());
  if (penStroke_) {
    MarkStrokePoint point = FreehandStrokeGeometry::pointFromEvent(*event);
    point.position = p;
    const QList<MarkStrokePoint> points = FreehandStrokeGeometry::appendPoint(strokePoints_, point);
    const double width = in_.style ? in_.style->strokeWidth : kDefaultPenWidth;
    Mark mark = newMark(MarkType::pen, FreehandStrokeGeometry::bounds(points, width));
    mark.strokePoints = points;
    penStroke_ = false;
    strokePoints_.clear();
    draftRect_.reset();
    draft_.reset();
    update();
    if (in_.onAddMark) in_.onAddMark(mark, true);
    return;
  }
  const bool wasDrag = dragging_;
  pressPos_.reset();
  dragging_ = false;
  if (wasDrag) {
    if (dragMode_) {
      lastPos_ = p;
      dragEnd();
    }
    return;
  }
  tapUp(p);
}

void SharedAnnotationCanvas::tapDown(QPointF p) {
  if (editor_ && editingId_ && !insideEditedMark(p)) editor_->clearFocus();
  if (in_.activeTool) return;
  if (insideEditedMark(p)) return;
  if (in_.onSelectMark) in_.onSelectMark(hitMark(p));
}

void SharedAnnotationCanvas::tapUp(QPointF p) {
  if (in_.activeTool == MarkType::polyline) {
    addPolylineVertex(p);
    return;
  }
  if (insideEditedMark(p)) return;
  const qint64 now = clock_.elapsed();
  if (lastTapTime_ && now - *lastTapTime_ <= kDoubleClickMs && distance(*lastTapPos_, p) <= kDoubleClickDistance) {
    lastTapTime_.reset();
    lastTapPos_.reset();
    if (const std::optional<Mark> mark = hitMark(p)) beginTextEditing(*mark);
    return;
  }
  lastTapTime_ = now;
  lastTapPos_ = p;
}

void SharedAnnotationCanvas::dragStart(QPointF p) {
  if (in_.activeTool == MarkType::pen) return;
  if (insideEditedMark(p)) return;
  clearDrag();
  dragStart_ = p;
  lastPos_ = p;
  if (in_.activeTool) {
    dragMode_ = DragMode::draw;
    return;
  }
  const std::optional<Mark> mark = hitMark(p);
  if (!mark) {
    if (in_.onSelectMark) in_.onSelectMark(std::nullopt);
    return;
  }
  if (in_.selectedMarkId != mark->id && in_.onSelectMark) in_.onSelectMark(mark);
  handle_ = hitHandle(mark->rect, p);
  dragMode_ = handle_ ? DragMode::resize : DragMode::move;
  dragMarkId_ = mark->id;
  originRect_ = mark->rect;
  dragRect_ = mark->rect;
}

void SharedAnnotationCanvas::dragUpdate(QPointF p) {
  switch (*dragMode_) {
    case DragMode::draw:
      draftRect_ = QRectF(*dragStart_, p).normalized();
      rebuildDraft();
      break;
    case DragMode::move:
      dragRect_ = dragRect_->translated(p - *lastPos_);
      break;
    case DragMode::resize:
      dragRect_ = resizeRect(*dragRect_, *handle_, p);
      break;
  }
  lastPos_ = p;
  placeOverlays();
  update();
}

void SharedAnnotationCanvas::dragEnd() {
  const DragMode mode = *dragMode_;
  const QPointF start = *dragStart_;
  const QPointF end = *lastPos_;
  const std::optional<QRectF> draft = draftRect_;
  const std::optional<QRectF> origin = originRect_, moved = dragRect_;
  const std::optional<MarkType> tool = in_.activeTool;
  clearDrag();
  update();
  if (mode == DragMode::draw && tool) {
    std::optional<Mark> mark;
    if (*tool == MarkType::arrow) {
      if (distance(start, end) > kMinShape) {
        const QRectF rect = AnnotationPathGeometry::bounds({start, end});
        mark = newMark(MarkType::arrow, rect);
        mark->pathPoints = AnnotationPathGeometry::normalize({start, end}, rect);
      }
    } else if (draft && draft->width() > kMinShape && draft->height() > kMinShape) {
      mark = newMark(*tool, *draft);
    }
    if (mark && in_.onAddMark) in_.onAddMark(*mark, true);
  } else if (mode == DragMode::move && origin && moved) {
    const QPointF offset = moved->topLeft() - origin->topLeft();
    if (!offset.isNull() && in_.onMoveSelected) in_.onMoveSelected(offset);
  } else if (mode == DragMode::resize && origin && moved && !sameRect(*origin, *moved) && in_.onResizeSelected) {
    in_.onResizeSelected(*moved);
  }
}

void SharedAnnotationCanvas::clearDrag() {
  dragMode_.reset();
  handle_.reset();
  dragMarkId_.reset();
  originRect_.reset();
  dragRect_.reset();
  dragStart_.reset();
  if (in_.activeTool != MarkType::polyline) {
    draftRect_.reset();
    draft_.reset();
  }
}

// --- Polyline ---

void SharedAnnotationCanvas::addPolylineVertex(QPointF p) {
  if (!polylineVertices_.isEmpty() && distance(polylineVertices_.back(), p) < kMinPolylineStep) return;
  const bool first = polylineVertices_.isEmpty();
  polylineVertices_.append(p);
  polylineHover_ = p;
  draftRect_ = AnnotationPathGeometry::bounds(polylineVertices_);
  rebuildDraft();
  update();
  if (first && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(true);
}

void SharedAnnotationCanvas::finishPolyline() {
  if (polylineVertices_.size() >= 2) {
    const QRectF rect = AnnotationPathGeometry::bounds(polylineVertices_);
    Mark mark = newMark(MarkType::polyline, rect);
    mark.pathPoints = AnnotationPathGeometry::normalize(polylineVertices_, rect);
    clearPolyline();
    if (in_.onAddMark) in_.onAddMark(mark, true);
    return;
  }
  clearPolyline();
}

void SharedAnnotationCanvas::clearPolyline() {
  const bool had = !polylineVertices_.isEmpty();
  polylineVertices_.clear();
  polylineHover_.reset();
  draftRect_.reset();
  draft_.reset();
  update();
  if (had && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(false);
}

// --- Text editing ---

void SharedAnnotationCanvas::beginTextEditing(const Mark& mark) {
  if (!isTextKind(mark)) return;
  if (in_.onSelectMark) in_.onSelectMark(mark);
  if (editingId_ == mark.id && editor_) return;
  endTextEditing();
  const QString id = mark.id;
  editingId_ = id;
  const Mark* current = markById(id);
  const Mark& shown = current ? *current : mark;
  editor_ = new AnnotationTextEditor(shown.text.value_or(QString()), shown.style, shown.type == MarkType::sticky,
                                     [this, id, alive = alive_](const QString& text) {
                                       if (!*alive || editingId_ != id) return;
                                       editingId_.reset();
                                       if (editor_) editor_->deleteLater();
                                       update();
                                       if (in_.onTextChanged) in_.onTextChanged(id, text);
                                     },
                                     this);
  const double scale = imageToView().m11() > 0 ? imageToView().m11() : 1.0;
  QFont font = editor_->font();
  if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
  editor_->setFont(font);
  placeOverlays();
  editor_->show();
  update();
}

void SharedAnnotationCanvas::endTextEditing() {
  editingId_.reset();
  if (editor_) {
    AnnotationTextEditor* editor = editor_;
    editor_ = nullptr;
    editor->hide();
    editor->deleteLater();
  }
}

void SharedAnnotationCanvas::placeOverlays() {
  const QTransform t = imageToView();
  const QList<Mark> marks = renderList();
  auto current = [&](const QString& id) -> const Mark* {
    for (const Mark& m : marks)
      if (m.id == id) return &m;
    return nullptr;
  };
  if (editor_ && editingId_) {
    if (const Mark* m = current(*editingId_)) {
      const double inset = m->type == MarkType::sticky ? kStickyInset : 0;
      QRectF r = m->rect.normalized().adjusted(inset, inset, -inset, -inset);
      r.setSize(QSizeF(std::max(r.width(), kMinEditorSide), std::max(r.height(), kMinEditorSide)));
      editor_->setGeometry(t.mapRect(r).toAlignedRect());
    }
  }
  const Mark* selected = in_.selectedMarkId ? current(*in_.selectedMarkId) : nullptr;
  if (selected && selected->type == MarkType::sticky) {
    const QRectF r = selected->rect.normalized();
    const QPointF corner = t.map(QPointF(std::max(r.right() - 12, 0.0), std::max(r.top() - 12, 2.0)));
    deleteButton_->move(corner.toPoint());
    deleteButton_->show();
    deleteButton_->raise();
  } else {
    deleteButton_->hide();
  }
}

void SharedAnnotationCanvas::resizeEvent(QResizeEvent*) { placeOverlays(); }

// --- Painting and the image ---

void SharedAnnotationCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setTransform(imageToView());
  const QSizeF size = in_.imageSize.width() >= 1 && in_.imageSize.height() >= 1 ? in_.imageSize : QSizeF(this->size());
  painter.setClipRect(QRectF(QPointF(0, 0), size));
  const QList<Mark> marks = renderList();
  AnnotationPainterInputs inputs;
  inputs.marks = marks;
  inputs.draftMark = draft_;
  inputs.selectedMarkId = in_.selectedMarkId;
  inputs.editingMarkId = editingId_;
  inputs.paintSequenceBadges = false;
  inputs.sourceBitmap = sourceBitmap_;
  inputs.sourceImage = sourceImage_;
  inputs.stickyImages = in_.stickyImages;
  AnnotationPainter(std::move(inputs)).paint(painter, size);
  if (!in_.activeTool && in_.selectedMarkId) {
    for (const Mark& m : marks)
      if (m.id == *in_.selectedMarkId) paintMarkHandles(painter, m.rect.normalized());
  }
  if (in_.sequenceEnabled) SequenceBadgePainter(marks).paint(painter, size);
}

void SharedAnnotationCanvas::loadSourceImage() {
  const QString path = in_.imagePath.value_or(QString());
  if (path == loadedPath_ && !loadedPath_.isNull()) return;
  loadedPath_ = path.isNull() ? QStringLiteral("") : path;
  sourceBitmap_ = QImage();
  sourceImage_ = QImage();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    update();
    return;
  }
  QFuture<DecodedSource> future = QtConcurrent::run([path] { return decodeSource(path); });
  auto* watcher = new QFutureWatcher<DecodedSource>(this);
  connect(watcher, &QFutureWatcher<DecodedSource>::finished, this, [this, watcher, path] {
    watcher->deleteLater();
    if (loadedPath_ != path) return;  // a later path replaced this one meanwhile
    const DecodedSource decoded = watcher->result();
    sourceBitmap_ = decoded.bitmap;
    sourceImage_ = decoded.image;
    update();
    emit sourceImageLoaded();
  });
  watcher->setFuture(future);
}

}  // namespace app
