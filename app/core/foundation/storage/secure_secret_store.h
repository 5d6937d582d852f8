#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "common/lifetime.h"

namespace platform {
class SecureStorage;
}

namespace app {

// The engine's handle on the Secret Service: the sign-in token, the legacy installation id and
// the AI provider credentials. Every failure throws StateError with the service's reason; there
// is no plain-text fallback. A call still open when the store goes ends with StateError, never
// with a value: its callers, which usually go with the store, resume into nothing of theirs.
class SecureSecretStore {
 public:
  explicit SecureSecretStore(platform::SecureStorage& storage) : storage_(storage) {}

  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<void> remove(QString key);
  // Why the Secret Service does not answer, or none when it does: a read of a key nothing stores,
  // which needs no unlocked keyring.
  QCoro::Task<std::optional<QString>> unreachableReason();

 private:
  platform::SecureStorage& storage_;
  common::Lifetime lifetime_;  // last: ends first
};

}  // namespace app
