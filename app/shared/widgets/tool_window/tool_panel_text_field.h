#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace app {

// The multi-line text field of a tool pane: borderless, rounded on the pane's colour. The user's
// edits reach `onEdited`; every change, a text set from outside too, reaches `onChanged` first.
class ToolPanelTextField : public QPlainTextEdit {
  Q_OBJECT
 public:
  ToolPanelTextField(std::function<void()> onChanged, std::function<void(QString)> onEdited, QWidget* parent = nullptr);
  // Shows `text` with the caret at its end; the text shown already is left alone, so typing keeps its
  // caret. False when it was shown already.
  bool showText(const QString& text);
  // Shows `hint` while the field is empty, redrawn at once: an empty field does not repaint for a
  // new placeholder by itself, so the old hint would stay on screen.
  void showHint(const QString& hint);
  void restyle(const QColor& background, const QColor& text);

 private:
  std::function<void()> onChanged_;
  std::function<void(QString)> onEdited_;
  bool applying_ = false;
};

}  // namespace app
