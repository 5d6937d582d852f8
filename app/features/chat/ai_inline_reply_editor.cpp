#include "app/features/chat/ai_inline_reply_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/features/chat/ai_response_content.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

QString replyEditFieldStyle(const QWidget* widget, const char* type) {
  const AppColorsScheme& colors = colorsOf(widget);
  return QStringLiteral("%1{background:%2;color:%3;border:1px solid %4;border-radius:4px;padding:2px;}"
                        "%1:focus{border-color:%5;}%1:disabled{color:%6;}")
      .arg(QLatin1String(type), QColor::fromRgba(colors.bg.page).name(), QColor::fromRgba(colors.text.primary).name(),
           QColor::fromRgba(colors.border.normal).name(QColor::HexArgb), QColor::fromRgba(colors.brand.primary).name(),
           QColor::fromRgba(colors.text.hint).name());
}

AiInlineReplyEditor::AiInlineReplyEditor(QWidget* parent) : QWidget(parent) {
  auto* faces = new QVBoxLayout(this);
  faces->setContentsMargins(0, 0, 0, 0);

  rendered_ = new QWidget(this);
  auto* column = new QVBoxLayout(rendered_);
  column->setContentsMargins(4, 2, 4, 2);
  face_ = new AiResponseContent(rendered_);
  face_->setSelectable(false);
  // The whole face is one tap target.
  face_->setAttribute(Qt::WA_TransparentForMouseEvents);
  emptyHint_ = new QLabel(QStringLiteral("点击输入内容"), rendered_);
  emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  emptyHint_->setStyleSheet(QStringLiteral("color:%1").arg(QColor::fromRgba(colorsOf(this).text.hint).name()));
  column->addWidget(face_);
  column->addWidget(emptyHint_);
  faces->addWidget(rendered_);

  field_ = new QPlainTextEdit(this);
  field_->setTabChangesFocus(true);
  field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field_->setStyleSheet(replyEditFieldStyle(parent, "QPlainTextEdit"));
  field_->installEventFilter(this);
  field_->hide();
  faces->addWidget(field_);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    fitFieldHeight();
    if (!settingText_) emit changed(field_->toPlainText());
  });
  setCursor(Qt::IBeamCursor);
  showFace();
}

QString AiInlineReplyEditor::text() const { return field_->toPlainText(); }

QString AiInlineReplyEditor::faceText() const { return emptyHint_->isVisible() ? emptyHint_->text() : face_->content(); }

void AiInlineReplyEditor::setInputs(const QString& text, int editRequest, bool enabled) {
  enabled_ = enabled;
  field_->setEnabled(enabled);
  if (!initialized_ || (!editing_ && text != givenText_)) {
    settingText_ = true;
    field_->setPlainText(text);
    settingText_ = false;
    if (!editing_) showFace();
  }
  givenText_ = text;
  const bool requested = initialized_ && editRequest != editRequest_;
  editRequest_ = editRequest;
  initialized_ = true;
  if (requested && enabled) {
    setEditing(true);
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && editing_) field_->setFocus(Qt::OtherFocusReason);
    });
  }
}

void AiInlineReplyEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (!editing_ && enabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    setEditing(true);
    field_->setFocus(Qt::MouseFocusReason);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

bool AiInlineReplyEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::FocusOut) {
    // Another window or a pop-up taking the keyboard for a moment does not end the edit.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      QTimer::singleShot(0, this, [this] {
        if (!field_->hasFocus()) setEditing(false);
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AiInlineReplyEditor::setEditing(bool editing) {
  if (editing_ == editing) return;
  editing_ = editing;
  if (editing) {
    rendered_->hide();
    field_->show();
    field_->moveCursor(QTextCursor::End);
    fitFieldHeight();
  } else {
    showFace();
  }
  updateGeometry();
}

void AiInlineReplyEditor::showFace() {
  const QString text = field_->toPlainText();
  face_->setContent(text, false);
  face_->setVisible(!text.isEmpty());
  emptyHint_->setVisible(text.isEmpty());
  field_->hide();
  rendered_->show();
}

void AiInlineReplyEditor::fitFieldHeight() {
  // At least one line, growing with the text without a limit.
  const double lines = std::max(1.0, field_->document()->documentLayout()->documentSize().height());
  const QMargins margins = field_->contentsMargins();
  const int height = int(lines * field_->fontMetrics().lineSpacing()) + margins.top() + margins.bottom() +
                     int(field_->document()->documentMargin() * 2) + 6;
  if (field_->minimumHeight() != height) field_->setFixedHeight(height);
}

}  // namespace app
