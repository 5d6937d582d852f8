#include "app/features/annotation/shared_annotation_canvas.h"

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
constexpr double kDragSlop = 2;  // view pixels a press moves before it is a drag

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QString newMarkId() { return QStringLiteral("mark-%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000); }

// Eight white squares with a blue outline around a selected mark.
void paintMarkHandles(QPainter& painter, const QRectF& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(0xFF2563EB), 1.2));
  painter.setBrush(Qt::white);
  for (ResizeHandle h : kResizeHandles) {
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

  const TextEditSession::Update text = text_.update(previous.marks, in_.marks);
  if (text.ended) endTextEditing();
  if (text.opened) beginTextEditing(*text.opened);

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
  if (const Mark* m = kEditorHitTest.markAt(in_.marks, p)) return *m;
  return std::nullopt;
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
    if (const std::optional<PolylineDraft::Shape> shape = polyline_.draft()) mark.pathPoints = shape->pathPoints;
  }
  draft_ = mark;
}

bool SharedAnnotationCanvas::insideEditedMark(QPointF p) const {
  return text_.contains(in_.marks, p);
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
    if (in_.activeTool == MarkType::polyline && !polyline_.isEmpty() && polyline_.hover(p)) {
      draftRect_ = polyline_.draft()->rect;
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
  const bool outsideEdit = text_.editingId() && !insideEditedMark(p);
  pressEndedEditing_ = commitPending_ || outsideEdit;
  if (editor_ && outsideEdit) editor_->clearFocus();
  if (in_.activeTool) return;
  if (insideEditedMark(p)) return;
  if (in_.onSelectMark) in_.onSelectMark(hitMark(p));
}

void SharedAnnotationCanvas::tapUp(QPointF p) {
  if (in_.activeTool == MarkType::polyline) {
    addPolylineVertex(p);
    return;
  }
  if (in_.activeTool == MarkType::text && !pressEndedEditing_ && !insideEditedMark(p) && in_.onAddMark) {
    // A click with the text tool opens a text box at the pointer.
    in_.onAddMark(newMark(MarkType::text, TextEditSession::clickBox(p)), true);
    return;
  }
  if (insideEditedMark(p)) return;
  if (text_.tap(p, clock_.elapsed())) {
    if (const std::optional<Mark> mark = hitMark(p)) beginTextEditing(*mark);
  }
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
  handle_ = kEditorHitTest.handleAt(mark->rect, p);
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
      dragRect_ = resizeRect(*dragRect_, *handle_, p, stepReach(*dragRect_));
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
  const bool first = polyline_.isEmpty();
  if (!polyline_.add(p)) return;
  draftRect_ = polyline_.draft()->rect;
  rebuildDraft();
  update();
  if (first && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(true);
}

void SharedAnnotationCanvas::finishPolyline() {
  if (const std::optional<PolylineDraft::Shape> shape = polyline_.finished()) {
    Mark mark = newMark(MarkType::polyline, shape->rect);
    mark.pathPoints = shape->pathPoints;
    clearPolyline();
    if (in_.onAddMark) in_.onAddMark(mark, true);
    return;
  }
  clearPolyline();
}

void SharedAnnotationCanvas::clearPolyline() {
  const bool had = polyline_.clear();
  draftRect_.reset();
  draft_.reset();
  update();
  if (had && in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(false);
}

// --- Text editing ---

void SharedAnnotationCanvas::beginTextEditing(const Mark& mark) {
  if (!TextEditSession::isTextKind(mark)) return;
  if (in_.onSelectMark) in_.onSelectMark(mark);
  if (text_.editingId() == mark.id && editor_) return;
  endTextEditing();
  const QString id = mark.id;
  text_.begin(mark);
  const Mark* current = markById(id);
  const Mark& shown = current ? *current : mark;
  editor_ = new AnnotationTextEditor(shown.text.value_or(QString()), shown.style, shown.type == MarkType::sticky,
                                     [this, id, alive = alive_](const QString& text) {
                                       if (!*alive || !text_.commit(id)) return;
                                       commitPending_ = true;
                                       QTimer::singleShot(0, this, [this] { commitPending_ = false; });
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
  text_.end();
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
  if (editor_ && text_.editingId()) {
    if (const Mark* m = current(*text_.editingId())) editor_->setGeometry(t.mapRect(TextEditSession::editorRect(*m)).toAlignedRect());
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
  inputs.editingMarkId = text_.editingId();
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
