#include "app/core/ai_gateway/ai_api_key_source.h"

#include "app/core/storage/secure_secret_store.h"

namespace app::ai {

QCoro::Task<std::optional<QString>> SecureStoreApiKeySource::readApiKey(QString providerId) {
  co_return co_await store_.read(QStringLiteral("settings.ai.apiKey.") + providerId);
}

}  // namespace app::ai
