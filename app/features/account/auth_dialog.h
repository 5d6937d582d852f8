#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/account_input_rules.h"
#include "app/core/account/session/api_exception.h"


namespace app::account {
class AccountController;
class LegalDocumentStore;
}

namespace app {

class AppDialogButton;
class AppDialogErrorBanner;
class AuthInput;
class AppTextLink;
class LegalAgreementCheckbox;
class SegmentedTabs;
class ThemePrimaryButton;

// Sign in by password or e-mail code, register, or reset the password. Consent to the agreements
// is recorded before anything is sent.
class AuthDialogBody : public QWidget {
  Q_OBJECT

 public:
  AuthDialogBody(account::AccountController& controller, account::LegalDocumentStore& legal, QWidget* parent = nullptr);

  account::AuthMode mode() const { return mode_; }
  void switchTo(account::AuthMode mode);
  bool agreementAccepted() const { return agreementAccepted_; }
  void setAgreementAccepted(bool accepted);
  AuthInput* emailField() const { return email_; }
  AuthInput* passwordField() const { return password_; }
  AuthInput* confirmField() const { return confirm_; }
  AuthInput* codeField() const { return code_; }
  ThemePrimaryButton* primaryButton() const { return primary_; }
  AppDialogButton* sendCodeButton() const { return sendCode_; }
  // Failures show here, inside the dialog, until the next attempt or mode.
  AppDialogErrorBanner* errorBanner() const { return banner_; }
  int countdown() const { return seconds_; }
  QString title() const;

  QCoro::Task<void> submit();
  QCoro::Task<void> sendCode();

 signals:
  void titleChanged(const QString& title);

 private:
  QCoro::Task<bool> confirmAgreement();
  void refresh();
  void showFailure(const QString& message, std::optional<account::ApiFailureKind> kind = std::nullopt);
  void clearFailure();
  void finishSuccess();
  void tick();

  account::AccountController& controller_;
  account::LegalDocumentStore& legal_;
  account::AuthMode mode_ = account::AuthMode::password;
  bool agreementAccepted_ = false;
  bool recordingAgreement_ = false;
  bool sending_ = false;
  int seconds_ = 0;
  QString lastEmail_;
  QTimer timer_;
  SegmentedTabs* tabs_;
  AuthInput* email_;
  AuthInput* code_;
  QWidget* codeRow_;
  AppDialogButton* sendCode_;
  AuthInput* password_;
  AuthInput* confirm_;
  LegalAgreementCheckbox* agreement_;
  AppTextLink* privacy_;
  AppDialogErrorBanner* banner_;
  AppTextLink* details_;
  std::function<void()> showDetails_;
  ThemePrimaryButton* primary_;
  AppTextLink* firstLink_;
  AppTextLink* secondLink_;
};

void showAuthDialog(QWidget* context, account::AccountController& controller, account::LegalDocumentStore& legal);

}  // namespace app
