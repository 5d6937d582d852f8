#pragma once

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app::account {
class AccountController;
}

namespace app {

class AuthInput;
class AppDialogErrorBanner;
class AppDialogButton;

// The three password fields, their checks and the change that signs the user out.
class ChangePasswordBody : public QWidget {
  Q_OBJECT

 public:
  explicit ChangePasswordBody(account::AccountController& controller, QWidget* parent = nullptr);
  AuthInput* oldField() const { return old_; }
  AuthInput* newField() const { return new_; }
  AuthInput* confirmField() const { return confirm_; }
  const std::optional<QString>& error() const { return error_; }
  bool submitting() const { return submitting_; }
  QWidget* actions() const { return actions_; }
  QCoro::Task<void> submit();

 private:
  void refresh();
  void finish();

  account::AccountController& controller_;
  AuthInput* old_;
  AuthInput* new_;
  AuthInput* confirm_;
  AppDialogErrorBanner* banner_;
  QWidget* actions_;
  bool submitting_ = false;
  std::optional<QString> error_;
};

void showChangePasswordDialog(QWidget* context, account::AccountController& controller);

}  // namespace app
