#include "app/features/account/auth_input.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_visibility_toggle.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AuthInput::AuthInput(const QString& hint, bool obscure, bool visibilityToggle, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)) {
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  field_->setPlaceholderText(hint);
  field_->setFont(appFont(14));
  field_->setFrame(false);
  // The box is painted here; the line draws only its text.
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  field_->installEventFilter(this);
  if (obscure) field_->setEchoMode(QLineEdit::Password);
  row->addWidget(field_, 1);
  if (visibilityToggle) {
    toggle_ = new AppVisibilityToggle(false, [this] {
      const bool shown = field_->echoMode() == QLineEdit::Password;
      field_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
      toggle_->setRevealed(shown);
    }, this);
    row->addWidget(toggle_);
  }
}

bool AuthInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void AuthInput::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const bool focused = field_->hasFocus();
  painter.setPen(QPen(QColor::fromRgba(focused ? colors.border.focus : colors.border.normal), focused ? 2 : 1));
  painter.setBrush(QColor::fromRgba(colors.bg.subtle));
  const qreal inset = focused ? 1 : 0.5;
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

}  // namespace app
