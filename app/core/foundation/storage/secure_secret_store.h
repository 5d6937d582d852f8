#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace platform {
class SecureStorage;
}

namespace app {

// The engine's handle on the Secret Service: the sign-in token, the legacy installation id and
// the AI provider credentials. Every failure throws StateError with the service's reason; there
// is no plain-text fallback.
class SecureSecretStore {
 public:
  explicit SecureSecretStore(platform::SecureStorage& storage) : storage_(storage) {}

  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<void> remove(QString key);

 private:
  platform::SecureStorage& storage_;
};

}  // namespace app
