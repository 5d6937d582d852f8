#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/account_state.h"
#include "common/async_event.h"

namespace app {
class TokenStore;
}

namespace app::account {

class AuthClient;

// Holds the user's signed-in state. A generation counter keeps an operation overtaken by a
// sign-out, a new sign-in or an invalid session from writing its late results; an operation that
// resumes after the controller is gone touches nothing.
class AccountController : public QObject {
  Q_OBJECT

 public:
  // Image bytes in, 256 x 256 JPEG bytes out; runs on a background worker.
  using AvatarCompressor = std::function<QByteArray(const QByteArray&)>;

  // Starts restoring the session from a stored token.
  AccountController(TokenStore& tokens, std::shared_ptr<AuthClient> authClient, AvatarCompressor compressor = {},
                    QObject* parent = nullptr);
  ~AccountController() override;

  const AccountState& state() const { return state_; }

  QCoro::Task<void> initializeSession(bool registerDevice = true);
  QCoro::Task<bool> login(QString email, QString password);
  QCoro::Task<bool> loginByCode(QString email, QString code);
  QCoro::Task<bool> registerAccount(QString email, QString code, QString password);
  QCoro::Task<void> sendCode(QString email, QString type);
  QCoro::Task<bool> resetPassword(QString email, QString code, QString newPassword);
  QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);
  QCoro::Task<bool> updateName(QString name);
  QCoro::Task<void> uploadAvatar(QByteArray imageBytes);
  QCoro::Task<DeviceListDto> refreshDevices();
  QCoro::Task<void> deleteDevice(QString installationId);
  QCoro::Task<void> logout();
  QCoro::Task<void> handleFailure(ApiException failure);
  void setError(const QString& message);
  void clearError();

  // Set once the restore started at construction has ended.
  const common::AsyncEvent& restored() const { return restored_; }

 signals:
  void stateChanged();

 private:
  using Action = std::function<QCoro::Task<QString>(AuthClient&)>;
  QCoro::Task<void> restore();
  QCoro::Task<void> refreshInfo();
  QCoro::Task<bool> authenticate(Action action);
  QCoro::Task<bool> signInSteps(Action action, int generation);
  void setState(AccountState next);

  TokenStore& tokens_;
  std::shared_ptr<AuthClient> auth_;
  AvatarCompressor compressor_;
  AccountState state_;
  int generation_ = 0;
  common::AsyncEvent restored_;
};

}  // namespace app::account
