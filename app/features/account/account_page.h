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

// The card at the top of the settings menu: a sign-in invitation, or the avatar and nickname.
class AccountCard : public QWidget {
  Q_OBJECT

 public:
  AccountCard(account::AccountController& controller, account::LegalDocumentStore& legal, QWidget* parent = nullptr);
  // "Tolvane" when there is neither a nickname nor an e-mail.
  static QString displayName(const QString& userName, const QString& email);

 private:
  void rebuild();
  QCoro::Task<void> editName();

  account::AccountController& controller_;
  account::LegalDocumentStore& legal_;
  QWidget* content_;
};

}  // namespace app
