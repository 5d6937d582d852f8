#include "app/features/account/auth_input.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/shared/widgets/app_fonts.h"

namespace app {

AuthInput::AuthInput(const QString& hint, bool obscure, bool visibilityToggle, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)) {
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  field_->setPlaceholderText(hint);
  field_->setFont(appFont(14));
  field_->setFrame(true);
  field_->setMinimumHeight(40);
  if (obscure) field_->setEchoMode(QLineEdit::Password);
  row->addWidget(field_, 1);
  if (visibilityToggle) {
    auto* toggle = new QToolButton(this);
    toggle->setText(QStringLiteral("显示"));
    toggle->setCheckable(true);
    connect(toggle, &QToolButton::toggled, this, [this, toggle](bool shown) {
      field_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
      toggle->setText(shown ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    });
    row->addWidget(toggle);
  }
}

}  // namespace app
