#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app::ai {

// Where the gateway reads a provider's API key, at every send and only then.
class AiApiKeySource {
 public:
  virtual ~AiApiKeySource() = default;
  // The key, or none when the provider has none. A failure of the store itself propagates.
  virtual QCoro::Task<std::optional<QString>> readApiKey(QString providerId) = 0;
};

}  // namespace app::ai
