#include "app/core/account/session/account_controller.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "app/core/account/session/auth_client.h"
#include "app/core/foundation/storage/token_store.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app::account {
namespace {

using Guard = QPointer<AccountController>;

constexpr int kMaxNameLength = 64;

}  // namespace

AccountController::AccountController(TokenStore& tokens, std::shared_ptr<AuthClient> authClient,
                                     AvatarCompressor compressor, QObject* parent)
    : QObject(parent), tokens_(tokens), auth_(std::move(authClient)), compressor_(std::move(compressor)) {
  restore();
}

AccountController::~AccountController() = default;

void AccountController::setState(AccountState next) {
  state_ = std::move(next);
  emit stateChanged();
}

// A stale operation: the controller is gone, or the generation moved on since it started.
#define TOLVANE_STALE(guard, generation) (!(guard) || (guard)->generation_ != (generation))

QCoro::Task<void> AccountController::restore() {
  const Guard self(this);
  const int generation = generation_;
  const common::AsyncEvent done = restored_;
  std::optional<ApiException> failure;
  try {
    const std::optional<QString> token = co_await tokens_.read();
    if (token && !token->isEmpty() && !TOLVANE_STALE(self, generation)) {
      co_await refreshInfo();
      if (self) co_await initializeSession();
    }
  } catch (const ApiException& caught) {
    failure = caught;
  } catch (...) {
    common::debugLog("account", QString::fromUtf8("restore: ") + common::exceptionText(std::current_exception()));
  }
  if (failure && self) {
    try {
      co_await handleFailure(*failure);
    } catch (...) {
      common::debugLog("account", QString::fromUtf8("restore: ") + common::exceptionText(std::current_exception()));
    }
  }
  done.set();
}

QCoro::Task<void> AccountController::refreshInfo() {
  const Guard self(this);
  const int generation = generation_;
  const auto auth = auth_;
  const UserProfileDto profile = co_await auth->info();
  if (TOLVANE_STALE(self, generation)) co_return;
  AccountState next = state_;
  next.loggedIn = true;
  next.email = profile.email;
  next.userName = profile.userName;
  next.avatar = profile.avatar;
  next.publicUserId = profile.publicUserId;
  setState(std::move(next));
}

QCoro::Task<void> AccountController::initializeSession(bool registerDevice) {
  if (!state_.loggedIn || state_.sessionBusy) co_return;
  const Guard self(this);
  const int generation = generation_;
  const auto auth = auth_;
  AccountState starting = state_;
  starting.sessionBusy = true;
  starting.sessionError.reset();
  setState(std::move(starting));

  std::optional<ApiException> unauthorized;
  SessionBootstrapDto bootstrap;
  try {
    if (registerDevice) co_await auth->deviceLogin();
    if (!TOLVANE_STALE(self, generation)) {
      if (registerDevice && auth->lastDevices()) {
        AccountState next = state_;
        next.devices = auth->lastDevices();
        setState(std::move(next));
      }
      bootstrap = co_await auth->bootstrap();
      if (!TOLVANE_STALE(self, generation) && state_.loggedIn) {
        AccountState next = state_;
        next.publicUserId = bootstrap.publicUserId;
        next.devices = bootstrap.devices;
        next.syncCursor = bootstrap.cursor;
        setState(std::move(next));
      }
    }
  } catch (const ApiException& failure) {
    if (!TOLVANE_STALE(self, generation)) {
      if (failure.kind() == ApiFailureKind::unauthorized) {
        unauthorized = failure;
      } else {
        AccountState next = state_;
        next.sessionError = QString::fromUtf8("设备初始化未完成：") + failure.message();
        setState(std::move(next));
      }
    }
  } catch (...) {
    if (!TOLVANE_STALE(self, generation)) {
      AccountState next = state_;
      next.sessionError = QString::fromUtf8("设备初始化未完成，请重试");
      setState(std::move(next));
    }
  }
  if (unauthorized) co_await handleFailure(*unauthorized);  // moves the generation on
  if (TOLVANE_STALE(self, generation)) co_return;
  AccountState done = state_;
  done.sessionBusy = false;
  setState(std::move(done));
}

QCoro::Task<bool> AccountController::signInSteps(Action action, int generation) {
  const Guard self(this);
  const auto auth = auth_;
  const QString token = co_await action(*auth);
  if (TOLVANE_STALE(self, generation)) co_return false;
  co_await tokens_.write(token);
  // A sign-out during the write wins: the token it found is gone, and so must this one be.
  if (TOLVANE_STALE(self, generation)) {
    co_await tokens_.clear();
    co_return false;
  }
  co_await refreshInfo();
  if (TOLVANE_STALE(self, generation)) co_return false;
  co_await initializeSession();
  if (TOLVANE_STALE(self, generation)) co_return false;
  AccountState done = state_;
  done.busy = false;
  setState(std::move(done));
  co_return state_.loggedIn;
}

QCoro::Task<bool> AccountController::authenticate(Action action) {
  const Guard self(this);
  const int generation = ++generation_;
  AccountState starting = state_.clearingError();
  starting.busy = true;
  setState(std::move(starting));

  // No locals and no co_return inside the try: GCC 12 destroys such locals twice.
  std::optional<ApiException> failure;
  bool signedIn = false;
  try {
    signedIn = co_await signInSteps(std::move(action), generation);
  } catch (const ApiException& caught) {
    failure = caught;
  } catch (...) {
    // Other failures (the secure store) reach the caller, but never leave the dialog busy.
    if (!TOLVANE_STALE(self, generation)) {
      AccountState done = state_;
      done.busy = false;
      setState(std::move(done));
    }
    throw;
  }
  if (!failure) co_return signedIn;
  if (TOLVANE_STALE(self, generation)) co_return false;
  co_await handleFailure(*failure);
  if (!self) co_return false;
  AccountState done = state_;
  done.busy = false;
  setState(std::move(done));
  co_return false;
}

// Plain functions that hand over the action: a lambda temporary inside a co_await expression is
// destroyed twice by GCC 12.
QCoro::Task<bool> AccountController::login(QString email, QString password) {
  return authenticate([email, password](AuthClient& auth) { return auth.login(email, password); });
}

QCoro::Task<bool> AccountController::loginByCode(QString email, QString code) {
  return authenticate([email, code](AuthClient& auth) { return auth.loginByCode(email, code); });
}

QCoro::Task<bool> AccountController::registerAccount(QString email, QString code, QString password) {
  return authenticate([email, code, password](AuthClient& auth) { return auth.registerAccount(email, code, password); });
}

QCoro::Task<void> AccountController::sendCode(QString email, QString type) {
  const auto auth = auth_;
  co_await auth->sendCode(email, type);
}

QCoro::Task<bool> AccountController::resetPassword(QString email, QString code, QString newPassword) {
  const Guard self(this);
  const auto auth = auth_;
  AccountState starting = state_.clearingError();
  starting.busy = true;
  setState(std::move(starting));
  std::optional<ApiException> failure;
  try {
    co_await auth->resetPassword(email, code, newPassword);
  } catch (const ApiException& caught) {
    failure = caught;
  } catch (...) {
    if (self) {
      AccountState done = state_;
      done.busy = false;
      setState(std::move(done));
    }
    throw;
  }
  if (!self) co_return false;
  if (failure) co_await handleFailure(*failure);
  if (!self) co_return false;
  AccountState done = state_;
  done.busy = false;
  setState(std::move(done));
  co_return !failure;
}

QCoro::Task<void> AccountController::changePassword(QString oldPassword, QString newPassword) {
  const Guard self(this);
  const auto auth = auth_;
  std::optional<ApiException> failure;
  try {
    co_await auth->changePassword(oldPassword, newPassword);
  } catch (const ApiException& caught) {
    failure = caught;
  }
  if (failure) {
    if (self) co_await handleFailure(*failure);
    throw *failure;
  }
  if (self) co_await logout();
}

QCoro::Task<bool> AccountController::updateName(QString name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > kMaxNameLength) co_return false;
  const Guard self(this);
  const auto auth = auth_;
  std::optional<ApiException> failure;
  try {
    co_await auth->updateName(trimmed);
    if (self) co_await refreshInfo();
  } catch (const ApiException& caught) {
    failure = caught;
  }
  if (!failure) co_return true;
  if (self) co_await handleFailure(*failure);
  co_return false;
}

QCoro::Task<void> AccountController::uploadAvatar(QByteArray imageBytes) {
  const Guard self(this);
  const auto auth = auth_;
  AccountState starting = state_.clearingError();
  starting.avatarBusy = true;
  setState(std::move(starting));
  std::optional<ApiException> failure;
  std::exception_ptr other;
  QByteArray jpeg;
  QString avatar;
  // Named futures and no co_return inside the try: GCC 12 mishandles both around co_await.
  const AvatarCompressor compress = compressor_;
  QFuture<QByteArray> compressing = QtConcurrent::run([compress, imageBytes] { return compress(imageBytes); });
  try {
    jpeg = co_await compressing;
    avatar = co_await auth->uploadAvatar(jpeg);
  } catch (const ApiException& caught) {
    failure = caught;
  } catch (...) {
    other = std::current_exception();
  }
  if (!failure && !other) {
    if (self) {
      AccountState done = state_.clearingError();
      done.avatar = avatar;
      done.avatarBusy = false;
      setState(std::move(done));
    }
    co_return;
  }
  if (failure) {
    if (self) co_await handleFailure(*failure);
    if (self) {
      AccountState done = state_;
      done.avatarBusy = false;
      setState(std::move(done));
    }
    throw *failure;
  }
  if (self) {
    AccountState done = state_.withError(QString::fromUtf8("头像上传失败，请重试"), std::nullopt);
    done.avatarBusy = false;
    setState(std::move(done));
  }
  std::rethrow_exception(other);
}

QCoro::Task<DeviceListDto> AccountController::refreshDevices() {
  const Guard self(this);
  const int generation = generation_;
  const auto auth = auth_;
  std::optional<ApiException> failure;
  QString installationId;
  DeviceListDto list;
  try {
    installationId = co_await tokens_.ensureInstallationId();
    list = co_await auth->devices(installationId);
  } catch (const ApiException& caught) {
    failure = caught;
  }
  if (failure) {
    if (self) co_await handleFailure(*failure);
    throw *failure;
  }
  if (!TOLVANE_STALE(self, generation) && state_.loggedIn) {
    AccountState next = state_;
    next.devices = list;
    setState(std::move(next));
  }
  co_return list;
}

QCoro::Task<void> AccountController::deleteDevice(QString installationId) {
  const Guard self(this);
  const auto auth = auth_;
  std::optional<ApiException> failure;
  try {
    co_await auth->deleteDevice(installationId);
  } catch (const ApiException& caught) {
    failure = caught;
  }
  if (failure) {
    if (self) co_await handleFailure(*failure);
    throw *failure;
  }
  if (self) co_await refreshDevices();
}

QCoro::Task<void> AccountController::logout() {
  ++generation_;
  const Guard self(this);
  setState(AccountState());
  co_await tokens_.clear();
}

QCoro::Task<void> AccountController::handleFailure(ApiException failure) {
  if (failure.kind() == ApiFailureKind::unauthorized) {
    ++generation_;
    setState(AccountState().withError(failure.message(), ApiFailureKind::unauthorized));
    co_await tokens_.clear();
    co_return;
  }
  setState(state_.withError(failure.message(), failure.kind()));
}

void AccountController::setError(const QString& message) { setState(state_.withError(message, std::nullopt)); }

void AccountController::clearError() { setState(state_.clearingError()); }

}  // namespace app::account
