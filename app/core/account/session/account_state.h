#pragma once

#include <QString>

#include <optional>

#include "app/core/account/session/account_records.h"
#include "app/core/account/session/api_exception.h"

namespace app::account {

// The signed-in state the account screens draw from; a default value is the signed-out state.
struct AccountState {
  bool loggedIn = false;
  QString email;
  QString userName;
  QString avatar;
  bool busy = false;
  bool avatarBusy = false;
  std::optional<QString> error;
  QString publicUserId;
  std::optional<DeviceListDto> devices;
  QString syncCursor;
  bool sessionBusy = false;
  std::optional<QString> sessionError;
  std::optional<ApiFailureKind> failureKind;

  AccountState withError(QString message, std::optional<ApiFailureKind> kind) const {
    AccountState next = *this;
    next.error = std::move(message);
    next.failureKind = kind;
    return next;
  }
  AccountState clearingError() const {
    AccountState next = *this;
    next.error.reset();
    next.failureKind.reset();
    return next;
  }
};

}  // namespace app::account
