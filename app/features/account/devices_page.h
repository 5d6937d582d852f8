#pragma once

#include <QSet>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app::account {
class AccountController;
struct DeviceDto;
}

namespace app {

class TokenStore;

// "登录设备": the installations signed in to the account; any but this one can be removed.
class DevicesPage : public QWidget {
  Q_OBJECT

 public:
  DevicesPage(account::AccountController& controller, TokenStore& tokens, QWidget* parent = nullptr);

  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  QCoro::Task<void> refreshDevices();
  QCoro::Task<void> deleteDevice(account::DeviceDto device);

 private:
  QCoro::Task<void> loadPreviousIds();
  void rebuild();

  account::AccountController& controller_;
  TokenStore& tokens_;
  QSet<QString> previousIds_;
  bool busy_ = false;
  std::optional<QString> error_;
  QWidget* content_;
};

}  // namespace app
