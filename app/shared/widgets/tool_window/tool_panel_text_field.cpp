#include "app/shared/widgets/tool_window/tool_panel_text_field.h"

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_panel.h"

namespace app {

ToolPanelTextField::ToolPanelTextField(std::function<void()> onChanged, std::function<void(QString)> onEdited,
                                       QWidget* parent)
    : QPlainTextEdit(parent), onChanged_(std::move(onChanged)), onEdited_(std::move(onEdited)) {
  setFont(appFont(13));
  setFrameShape(QFrame::NoFrame);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (onChanged_) onChanged_();
    if (!applying_ && onEdited_) onEdited_(toPlainText());
  });
}

bool ToolPanelTextField::showText(const QString& text) {
  if (toPlainText() == text) return false;
  applying_ = true;
  setPlainText(text);
  moveCursor(QTextCursor::End);
  applying_ = false;
  return true;
}

void ToolPanelTextField::showHint(const QString& hint) {
  if (placeholderText() == hint) return;
  setPlaceholderText(hint);
  if (document()->isEmpty()) viewport()->update();
}

void ToolPanelTextField::restyle(const QColor& background, const QColor& text) {
  QColor hint = text;
  hint.setAlphaF(0.45);
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 6px; padding: 6px; }")
                    .arg(cssRgba(background), cssRgba(text)));
  QPalette shades = palette();
  shades.setColor(QPalette::PlaceholderText, hint);
  setPalette(shades);
}

}  // namespace app
