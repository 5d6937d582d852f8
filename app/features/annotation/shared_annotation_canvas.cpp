#include "app/features/annotation/shared_annotation_canvas.h"

#include "app/shared/widgets/annotation/sticky_delete_button.h"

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
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

namespace app {
namespace {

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

SharedAnnotationCanvas::SharedAnnotationCanvas(QWidget* parent)
    : QWidget(parent), gesture_(AnnotationSurfaceSettings::editor(), {}) {
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  clock_.start();
  deleteButton_ = createStickyDeleteButton(this);
  connect(deleteButton_, &QPushButton::clicked, this, [this] {
    if (in_.onDeleteSticky) in_.onDeleteSticky();
  });
  // The edits go to the page through the callbacks it handed over last.
  gesture_.setEdits({
      .addMark = [this](const Mark& m) { if (in_.onAddMark) in_.onAddMark(m, true); },
      .selectMark = [this](std::optional<Mark> m) { if (in_.onSelectMark) in_.onSelectMark(std::move(m)); },
      .moveSelected = [this](QPointF offset) { if (in_.onMoveSelected) in_.onMoveSelected(offset); },
      .resizeSelected = [this](const QRectF& r) { if (in_.onResizeSelected) in_.onResizeSelected(r); },
      .changeSelection = {},
      .polylineActive = [this](bool on) { if (in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(on); },
      .openTextEditor = [this](const Mark& m) { beginTextEditing(m); },
      .leaveTextEditor = [this] { if (editor_) editor_->clearFocus(); },
  });
}

SharedAnnotationCanvas::~SharedAnnotationCanvas() { *alive_ = false; }

void SharedAnnotationCanvas::setInputs(SharedAnnotationCanvasInputs inputs) {
  const SharedAnnotationCanvasInputs previous = std::exchange(in_, std::move(inputs));
  setCursor(in_.activeTool ? Qt::CrossCursor : Qt::PointingHandCursor);
  if (in_.imagePath != previous.imagePath || loadedPath_.isNull()) loadSourceImage();

  // The marks that come with a new picture (a record reopened, a session restored) are not new
  // marks: none of them opens its inline editor.
  const bool newPicture = in_.imagePath != previous.imagePath;
  const TextEditSession::Update text = gesture_.text().update(newPicture ? in_.marks : previous.marks, in_.marks);
  if (text.ended) endTextEditing();
  if (text.opened && gesture_.text().begin(*text.opened)) beginTextEditing(*text.opened);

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
  gesture_.toolChanged(in_.activeTool);
  if (in_.activeTool) gesture_.restyleDraft(context().style);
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

AnnotationGestureContext SharedAnnotationCanvas::context() const {
  const MarkStyle style = in_.style ? *in_.style : defaultMarkStyle(in_.activeTool.value_or(MarkType::rect));
  return {in_.marks, in_.activeTool, false, in_.selectedMarkId, std::nullopt, QSizeF(size()), false, style};
}

AnnotationPointer SharedAnnotationCanvas::pointer(const QMouseEvent& event) const {
  MarkStrokePoint point = FreehandStrokeGeometry::pointFromEvent(event);
  point.position = toImage(event.position());
  return {point, event.position(), clock_.elapsed()};
}

// --- Pointer input ---

void SharedAnnotationCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  gesture_.press(context(), pointer(*event));
  update();
}

void SharedAnnotationCanvas::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<Mark> before = gesture_.draft();
  gesture_.move(context(), pointer(*event), event->buttons() & Qt::LeftButton);
  if (gesture_.drag() || before != gesture_.draft()) {
    placeOverlays();
    update();
  }
}

void SharedAnnotationCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  gesture_.release(context(), pointer(*event));
  update();
}

// --- Polyline ---

void SharedAnnotationCanvas::finishPolyline() {
  gesture_.finishPolyline();
  update();
}

void SharedAnnotationCanvas::clearPolyline() {
  gesture_.resetPolyline();
  update();
}

// --- Text editing ---

// Opened by the gesture (or by a new text mark) once its session edits the mark.
void SharedAnnotationCanvas::beginTextEditing(const Mark& mark) {
  if (editor_) {
    AnnotationTextEditor* old = editor_;
    editor_ = nullptr;
    old->hide();
    old->deleteLater();
  }
  const QString id = mark.id;
  const Mark* current = markById(id);
  const Mark& shown = current ? *current : mark;
  editor_ = new AnnotationTextEditor(shown.text.value_or(QString()), shown.style, shown.type == MarkType::sticky,
                                     [this, id, alive = alive_](const QString& text) {
                                       if (!*alive || !gesture_.text().commit(id)) return;
                                       gesture_.setCommitPending(true);
                                       QTimer::singleShot(0, this, [this] { gesture_.setCommitPending(false); });
                                       if (editor_) editor_->deleteLater();
                                       update();
                                       if (in_.onTextChanged) in_.onTextChanged(id, text);
                                     },
                                     this, annotationEditorPlate(shown, in_.stickyImages));
  const double scale = imageToView().m11() > 0 ? imageToView().m11() : 1.0;
  QFont font = editor_->font();
  if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
  editor_->setFont(font);
  placeOverlays();
  editor_->show();
  update();
}

void SharedAnnotationCanvas::endTextEditing() {
  gesture_.text().end();
  if (editor_) {
    AnnotationTextEditor* editor = editor_;
    editor_ = nullptr;
    editor->hide();
    editor->deleteLater();
  }
}

void SharedAnnotationCanvas::placeOverlays() {
  const QTransform t = imageToView();
  const QList<Mark> marks = gesture_.shown(in_.marks);
  auto current = [&](const QString& id) -> const Mark* {
    for (const Mark& m : marks)
      if (m.id == id) return &m;
    return nullptr;
  };
  if (editor_ && gesture_.text().editingId()) {
    if (const Mark* m = current(*gesture_.text().editingId())) editor_->setGeometry(editor_->frameFor(t.mapRect(TextEditSession::editorRect(*m))));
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
  const QList<Mark> marks = gesture_.shown(in_.marks);
  AnnotationPainterInputs inputs;
  inputs.marks = marks;
  inputs.draftMark = gesture_.draft();
  inputs.selectedMarkId = in_.selectedMarkId;
  inputs.editingMarkId = gesture_.text().editingId();
  inputs.paintSequenceBadges = in_.sequenceEnabled;
  inputs.sourceBitmap = sourceBitmap_;
  inputs.sourceImage = sourceImage_;
  inputs.blurredSources = &blurredSources_;
  inputs.stickyImages = in_.stickyImages;
  AnnotationPainter(std::move(inputs)).paint(painter, size);
  if (!in_.activeTool && in_.selectedMarkId) {
    for (const Mark& m : marks)
      if (m.id == *in_.selectedMarkId) paintMarkHandles(painter, m.rect.normalized());
  }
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
