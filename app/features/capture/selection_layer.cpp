#include "app/features/capture/selection_layer.h"

#include "app/core/annotation/blur_effects.h"

#include "app/shared/widgets/annotation/sticky_delete_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/painter_primitives.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/selection_painter.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"

namespace app {
namespace {

// Frame, handles and their anti-aliasing around a selection edge.
constexpr double kFrameMargin = 8;

std::optional<MarkType> toolType(const std::optional<QString>& tool) {
  if (!tool) return std::nullopt;
  return enumByName<MarkType>(tool->toStdString());
}

}  // namespace

SelectionLayer::SelectionLayer(QWidget* parent) : QWidget(parent), gesture_(AnnotationSurfaceSettings::captureOverlay(), {}) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::NoFocus);
  clock_.start();
  deleteButton_ = createStickyDeleteButton(this);
  connect(deleteButton_, &QPushButton::clicked, this, [this] {
    if (in_.onDeleteSelectedMark) in_.onDeleteSelectedMark();
  });
  // The edits go to the host through the callbacks it handed over last.
  gesture_.setEdits({
      .addMark = [this](const Mark& m) { if (in_.onAddMark) in_.onAddMark(m); },
      .selectMark = [this](std::optional<Mark> m) { if (in_.onSelectMark) in_.onSelectMark(std::move(m)); },
      .moveSelected = {},
      .resizeSelected = {},
      .changeSelection = [this](std::optional<QRectF> r) { if (in_.onSelectionChanged) in_.onSelectionChanged(r); },
      .polylineActive = [this](bool on) { if (in_.onPolylineActiveChanged) in_.onPolylineActiveChanged(on); },
      .openTextEditor = [this](const Mark&) { openEditor(); },
      .leaveTextEditor = [] { if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus(); },
  });
}

const Mark* SelectionLayer::markById(const QString& id) const {
  for (const Mark& m : in_.marks)
    if (m.id == id) return &m;
  return nullptr;
}

AnnotationGestureContext SelectionLayer::context() const {
  const std::optional<MarkType> tool = toolType(in_.activeTool);
  const bool editMode = in_.markSelectionMode || in_.activeTool == QStringLiteral("edit");
  return {in_.marks,     tool,      editMode, in_.selectedMarkId, in_.selection, QSizeF(size()), in_.moveSelectionHeld,
          in_.currentStyle.value_or(MarkStyle::withColor(0xFF60A5FA))};
}

AnnotationPointer SelectionLayer::pointer(const QMouseEvent& event) const {
  return {FreehandStrokeGeometry::pointFromEvent(event), event.position(), clock_.elapsed()};
}

void SelectionLayer::step(const std::function<void()>& run) {
  const std::optional<Mark> before = gesture_.draft();
  const bool wasResizing = gesture_.drag() == AnnotationGesture::Drag::resizeSelection;
  run();
  const bool resizing = gesture_.drag() == AnnotationGesture::Drag::resizeSelection;
  if (before != gesture_.draft()) repaintDraftChange(before, gesture_.draft());
  if (wasResizing != resizing && in_.selection) repaintSelectionChange(in_.selection, in_.selection);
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
  gesture_.toolChanged(toolType(in_.activeTool));
  if (in_.activeTool && in_.currentStyle) gesture_.restyleDraft(*in_.currentStyle);
  if (in_.stickyImages != prev.stickyImages && in_.stickyImages)
    connect(in_.stickyImages, &StickyTemplateImageCache::imageArrived, this, &SelectionLayer::onStickyImageArrived,
            Qt::UniqueConnection);

  const TextEditSession::Update text = gesture_.text().update(prev.marks, in_.marks);
  if (text.ended && editor_) dropEditor();
  if (text.opened) {
    // A new text mark is edited at once; the host has already selected it.
    if (gesture_.text().begin(*text.opened)) openEditor();
  }
  syncEditor();
  const bool editMode = in_.markSelectionMode || in_.activeTool == QStringLiteral("edit");
  setCursor(editMode ? Qt::PointingHandCursor : Qt::CrossCursor);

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
  const std::optional<Mark>& draft = gesture_.draft();
  if (std::any_of(in_.marks.cbegin(), in_.marks.cend(), sticky) || (draft && sticky(*draft))) update();
}

void SelectionLayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (in_.onCursorMoved) in_.onCursorMoved(event->position());
  step([&] { gesture_.press(context(), pointer(*event)); });
}

void SelectionLayer::mouseMoveEvent(QMouseEvent* event) {
  if (in_.onCursorMoved) in_.onCursorMoved(event->position());
  step([&] { gesture_.move(context(), pointer(*event), event->buttons() & Qt::LeftButton); });
}

void SelectionLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  step([&] { gesture_.release(context(), pointer(*event)); });
}

void SelectionLayer::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt's own double-click stands for the second press; the gesture's tap timing decides what it means.
  mousePressEvent(event);
}

void SelectionLayer::finishPolyline() {
  step([&] { gesture_.finishPolyline(); });
}

void SelectionLayer::resetPolyline() {
  const std::optional<Mark> before = gesture_.draft();
  gesture_.resetPolyline();
  if (isVisible()) repaintDraftChange(before, gesture_.draft());
}

void SelectionLayer::dropEditor() {
  // An editor that goes while it holds the keys (its note undone) hands them back to the page.
  if (editor_->hasFocus() && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
  editor_->deleteLater();
}

void SelectionLayer::openEditor() {
  if (editor_) dropEditor();
  editor_ = nullptr;
  syncEditor();
  update();
}

void SelectionLayer::syncEditor() {
  const Mark* m = gesture_.text().editedMark(in_.marks);
  if (!m) return;
  const bool sticky = m->type == MarkType::sticky;
  const QRectF area = TextEditSession::editorRect(*m);
  if (!editor_) {
    const QString id = m->id;
    editor_ = new AnnotationTextEditor(m->text.value_or(QString()), m->style, sticky,
                                       [this, id](const QString& text) { commitText(id, text); }, this,
                                       annotationEditorPlate(*m, in_.stickyImages));
    editor_->show();
  } else {
    editor_->updateText(m->text.value_or(QString()));
  }
  editor_->setGeometry(editor_->frameFor(area));
}

void SelectionLayer::commitText(const QString& id, const QString& text) {
  if (!gesture_.text().commit(id)) return;
  gesture_.setCommitPending(true);
  QTimer::singleShot(0, this, [this] { gesture_.setCommitPending(false); });
  if (editor_) dropEditor();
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
  const bool sameBlur = before && after && before->type == MarkType::blur && after->type == MarkType::blur &&
                        before->style == after->style && !before->sequenceBadge && !after->sequenceBadge &&
                        blurPixelsIndependentOfRect(in_.sourceImage, after->style, QSizeF(size()));
  if (sameBlur) {
    // Inside both rectangles the blur shows the same pixels: only what one of them alone covers
    // changes, and the bands along both edges (the rounding of the clip).
    const QRect was = before->rect.normalized().toAlignedRect(), is = after->rect.normalized().toAlignedRect();
    dirty = QRegion(was).xored(QRegion(is));
    for (const Mark* m : {&*before, &*after}) {
      const QRect outer = area(*m), inner = m->rect.normalized().toAlignedRect().adjusted(4, 4, -4, -4);
      dirty += inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer);
    }
  } else {
    if (before) dirty += area(*before);
    if (after) dirty += area(*after);
  }
  if (!dirty.isEmpty()) update(dirty);
}

void SelectionLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  AnnotationPainterInputs marks;
  marks.marks = in_.marks;
  marks.draftMark = gesture_.draft();
  marks.selectedMarkId = in_.selectedMarkId;
  marks.editingMarkId = gesture_.text().editingId();
  marks.sourceBitmap = in_.sourceBitmap;
  marks.sourceImage = in_.sourceImage;
  marks.rasterCache = &cache_;
  marks.blurredSources = &blurredSources_;
  marks.mosaicTiles = &mosaicTiles_;
  marks.stickyImages = in_.stickyImages;
  AnnotationPainter(std::move(marks)).paint(p, size());
  SelectionPainter(in_.selection, in_.selectionStyle, gesture_.drag() == AnnotationGesture::Drag::resizeSelection,
                   in_.themeSelectionColor)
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
