#include "app/shared/widgets/annotation/annotation_text_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

#include "app/core/annotation/painter_primitives.h"
#include "app/core/annotation/sticky_template_image_cache.h"

namespace app {

AnnotationTextEditor::AnnotationTextEditor(const QString& text, const MarkStyle& style, bool isSticky,
                                           Commit onCommit, QWidget* parent, std::optional<QColor> plate)
    : QPlainTextEdit(parent), onCommit_(std::move(onCommit)), lastText_(text), plate_(plate) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewportMargins(0, 0, 0, 0);
  document()->setDocumentMargin(plate_ ? kStickyTextPlatePadding : 0);
  setContentsMargins(0, 0, 0, 0);
  setCursorWidth(2);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  QPainter measuring;
  QFont font = annotationFont(measuring, style.font, style.fontSize, isSticky ? 600 : 400);
  setFont(font);
  const QRgb base = isSticky ? effectiveStickyTextColor(style) : style.textColor.value_or(style.color);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, withOpacity(base, style.textOpacity));
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
  setPlainText(text);
  if (isSticky) {
    // Line height 1.25 of the font size, as the note paints its text.
    QTextBlockFormat format;
    format.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
  }
}

AnnotationTextEditor::~AnnotationTextEditor() = default;

void AnnotationTextEditor::showEvent(QShowEvent* event) {
  QPlainTextEdit::showEvent(event);
  if (focusRequested_) return;
  focusRequested_ = true;
  // After the first frame: take the focus and select everything, so typing replaces a default.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
  });
}

std::optional<QColor> annotationEditorPlate(const Mark& mark, StickyTemplateImageCache* pictures) {
  if (mark.type != MarkType::sticky || !pictures || pictures->pictureFor(mark.style).isNull()) return std::nullopt;
  return stickyTextPlate(mark.style);
}

QRect AnnotationTextEditor::frameFor(const QRectF& textArea) const {
  const double pad = plate_ ? kStickyTextPlatePadding : 0;
  return textArea.adjusted(-pad, -pad, pad, pad).toAlignedRect();
}

void AnnotationTextEditor::paintEvent(QPaintEvent* event) {
  if (plate_ && !toPlainText().isEmpty()) {
    QRectF text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QTextLayout* layout = block.layout();
      const QPointF origin = blockBoundingGeometry(block).translated(contentOffset()).topLeft() + layout->position();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        text |= QRectF(origin + line.position(), QSizeF(std::max(1.0, double(line.naturalTextWidth())), line.height()));
      }
    }
    const double pad = kStickyTextPlatePadding;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(text.adjusted(-pad, -pad, pad, pad), 6, 6);
    painter.fillPath(path, *plate_);
  }
  QPlainTextEdit::paintEvent(event);
}

void AnnotationTextEditor::updateText(const QString& text) {
  if (hasFocus()) return;
  if (text != lastText_ && text != toPlainText()) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
  }
  lastText_ = text;
}

void AnnotationTextEditor::commit() {
  if (committed_) return;
  committed_ = true;
  if (onCommit_) onCommit_(toPlainText());
}

void AnnotationTextEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void AnnotationTextEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A popup (the context menu) takes the focus only for a moment.
  if (event->reason() == Qt::PopupFocusReason) return;
  commit();
}

bool isAnnotationTextInputFocused() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w); edit && !edit->isReadOnly()) return true;
    if (auto* edit = qobject_cast<QTextEdit*>(w); edit && !edit->isReadOnly()) return true;
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly()) return true;
  }
  return false;
}

}  // namespace app
