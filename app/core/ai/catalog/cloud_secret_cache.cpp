#include "app/core/ai/catalog/cloud_secret_cache.h"

namespace app {

std::optional<std::optional<QString>> CloudSecretCache::find(const QString& name) const {
  const auto found = entries_.constFind(name);
  if (found == entries_.cend()) return std::nullopt;
  const qint64 age = clock_.monotonicMicros() - found->storedAtMicros;
  if (age < 0 || age >= std::chrono::duration_cast<std::chrono::microseconds>(lifetime_).count()) return std::nullopt;
  return found->value;
}

void CloudSecretCache::store(const QString& name, std::optional<QString> value) {
  entries_.insert(name, Entry{std::move(value), clock_.monotonicMicros()});
}

}  // namespace app
