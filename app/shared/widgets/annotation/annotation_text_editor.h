#pragma once

#include <QPlainTextEdit>

#include <functional>

#include "app/core/annotation/mark_style.h"

namespace app {

// The inline field over a text mark or sticky note while its text is typed. It reports the
// final text once, when focus leaves it; Escape inside it does nothing (it must not end the
// capture).
class AnnotationTextEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  using Commit = std::function<void(const QString& text)>;

  AnnotationTextEditor(const QString& text, const MarkStyle& style, bool isSticky, Commit onCommit,
                       QWidget* parent = nullptr);
  ~AnnotationTextEditor() override;

  // New text from the layer; ignored while the field has focus, so typing is never overwritten.
  void updateText(const QString& text);
  void commit();
  bool committed() const { return committed_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Commit onCommit_;
  QString lastText_;
  bool committed_ = false;
  bool focusRequested_ = false;
};

// True when the widget holding the keyboard focus is an editable text field or lies inside one.
bool isAnnotationTextInputFocused();

}  // namespace app
