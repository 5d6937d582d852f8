#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace app {

class AppVisibilityToggle;

// The 44 px input of the account dialogs: a rounded box in the look's field colours around a
// frameless line, its border in the focus colour while typing, optional bullets and an eye.
class AuthInput : public QWidget {
  Q_OBJECT

 public:
  AuthInput(const QString& hint, bool obscure, bool visibilityToggle = false, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QString text() const { return field_->text(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
  AppVisibilityToggle* toggle_ = nullptr;
};

}  // namespace app
