#pragma once

#include <QPlainTextEdit>

#include <functional>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/mark_style.h"

namespace app {

// The inline field over a text mark or sticky note while its text is typed. It reports the
// final text once, when focus leaves it; Escape inside it does nothing (it must not end the
// capture). Over a note's picture it draws the plate the note draws under its text; its frame then
// reaches that far beyond the text's area (frameFor).
class AnnotationTextEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  using Commit = std::function<void(const QString& text)>;

  AnnotationTextEditor(const QString& text, const MarkStyle& style, bool isSticky, Commit onCommit,
                       QWidget* parent = nullptr, std::optional<QColor> plate = std::nullopt);
  ~AnnotationTextEditor() override;

  // New text from the layer; ignored while the field has focus, so typing is never overwritten.
  void updateText(const QString& text);
  void commit();
  // The editor's geometry for a text area: the area itself, or with room for the plate.
  QRect frameFor(const QRectF& textArea) const;
  bool committed() const { return committed_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Commit onCommit_;
  QString lastText_;
  bool committed_ = false;
  bool focusRequested_ = false;
  std::optional<QColor> plate_;
};

class StickyTemplateImageCache;

// The plate of a mark's text while it is typed: a sticky note's over its picture, else none.
std::optional<QColor> annotationEditorPlate(const Mark& mark, StickyTemplateImageCache* pictures);

// True when the widget holding the keyboard focus is an editable text field or lies inside one.
bool isAnnotationTextInputFocused();

}  // namespace app
