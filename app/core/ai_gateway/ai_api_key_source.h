#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app {
class SecureSecretStore;
}

namespace app::ai {

// Where the gateway reads a provider's API key, at every send and only then.
class AiApiKeySource {
 public:
  virtual ~AiApiKeySource() = default;
  // The key, or none when the provider has none. A failure of the store itself propagates.
  virtual QCoro::Task<std::optional<QString>> readApiKey(QString providerId) = 0;
};

// Keys from the engine's secure store under "settings.ai.apiKey." + provider id. The provider
// catalog's credential store replaces this once it names its secrets itself.
class SecureStoreApiKeySource : public AiApiKeySource {
 public:
  explicit SecureStoreApiKeySource(SecureSecretStore& store) : store_(store) {}
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override;

 private:
  SecureSecretStore& store_;
};

}  // namespace app::ai
