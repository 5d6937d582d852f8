#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace app {

// The 44 px bordered input of the account dialogs: hint, optional bullets and a show/hide toggle.
class AuthInput : public QWidget {
  Q_OBJECT

 public:
  AuthInput(const QString& hint, bool obscure, bool visibilityToggle = false, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QString text() const { return field_->text(); }

 private:
  QLineEdit* field_;
};

}  // namespace app
