#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/account_records.h"

namespace app {
class TokenStore;
}

namespace app::account {

class ApiClient;

// The account endpoints of the service: one operation per endpoint, each reading its reply into a
// checked record. Keep it in a shared pointer while a call runs. Failures are ApiException, except a failure to obtain the installation id.
class AuthClient {
 public:
  static QString defaultAppVersion() { return QStringLiteral("1.0.1+2"); }
  // The device identity's platform on this build.
  static QString platformName() { return QStringLiteral("linux"); }

  AuthClient(std::shared_ptr<ApiClient> api, TokenStore& tokens, QString appVersion = defaultAppVersion());

  QCoro::Task<QString> login(QString email, QString password);
  QCoro::Task<QString> loginByCode(QString email, QString code);
  QCoro::Task<QString> registerAccount(QString email, QString code, QString password);
  QCoro::Task<void> sendCode(QString email, QString type);
  QCoro::Task<void> resetPassword(QString email, QString code, QString newPassword);
  QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);
  QCoro::Task<void> updateName(QString userName);
  QCoro::Task<UserProfileDto> info();
  QCoro::Task<QString> uploadAvatar(QByteArray jpegBytes);
  QCoro::Task<void> deviceLogin();
  QCoro::Task<SessionBootstrapDto> bootstrap();
  QCoro::Task<DeviceListDto> devices(QString installationId);
  QCoro::Task<void> deleteDevice(QString installationId);

  // The list of the last successful device sign-in; cleared when one starts.
  const std::optional<DeviceListDto>& lastDevices() const { return lastDevices_; }

 private:
  std::shared_ptr<ApiClient> api_;
  TokenStore& tokens_;
  QString appVersion_;
  std::optional<DeviceListDto> lastDevices_;
};

}  // namespace app::account
