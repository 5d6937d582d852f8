#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

#include "common/clock.h"

namespace app {

// Secure-store reads of one engine, kept so that a catalog load does not cost one Secret Service
// round trip per provider. Writes through the credential store drop the entry they change; an
// entry also ages out, so that a key changed by another engine shows here within the lifetime.
class CloudSecretCache {
 public:
  static constexpr std::chrono::seconds kDefaultLifetime{30};

  explicit CloudSecretCache(std::chrono::milliseconds lifetime = kDefaultLifetime,
                            const common::Clock& clock = common::systemClock())
      : lifetime_(lifetime), clock_(clock) {}

  // Outer none: not cached (or aged out); inner none: cached as absent.
  std::optional<std::optional<QString>> find(const QString& name) const;
  void store(const QString& name, std::optional<QString> value);
  void invalidate(const QString& name) { entries_.remove(name); }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::optional<QString> value;
    qint64 storedAtMicros = 0;
  };
  std::chrono::milliseconds lifetime_;
  const common::Clock& clock_;
  QHash<QString, Entry> entries_;
};

}  // namespace app
