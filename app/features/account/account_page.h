#pragma once

#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

namespace app::account {
class AccountController;
class LegalDocumentStore;
}

namespace app {

// The settings page "账户": user id, devices, device initialisation retry, password change and
// sign-out; signed out, the way to sign in.
class AccountPage : public QWidget {
  Q_OBJECT

 public:
  AccountPage(account::AccountController& controller, account::LegalDocumentStore& legal,
              std::function<void()> openDevices, QWidget* parent = nullptr);

 private:
  void rebuild();
  QCoro::Task<void> confirmLogout();

  account::AccountController& controller_;
  account::LegalDocumentStore& legal_;
  std::function<void()> openDevices_;
  QWidget* content_;
};

}  // namespace app
