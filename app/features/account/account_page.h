#pragma once

#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

namespace app::account {
class AccountController;
}

namespace app {

// The settings page "账户": user id, devices, device initialisation retry, password change and
// sign-out.
class AccountPage : public QWidget {
  Q_OBJECT

 public:
  AccountPage(account::AccountController& controller, std::function<void()> openDevices, QWidget* parent = nullptr);

 private:
  void rebuild();
  QCoro::Task<void> confirmLogout();

  account::AccountController& controller_;
  std::function<void()> openDevices_;
  QWidget* content_;
};

}  // namespace app
