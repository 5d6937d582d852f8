#pragma once

#include <map>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "common/lifetime.h"

namespace app {

class Prefs;

inline constexpr auto kModelInstallStateCacheKey = "models.installStateCache.v1";
// Where an unreadable cache text is kept before the first rewrite replaces it.
inline constexpr auto kModelInstallStateCacheUnreadableKey = "models.installStateCache.v1.unreadable";

// Which model versions were installed under a models root, so that the rows show them before any
// folder is inspected. Kept in one preference as {"schema": 1, "root": ..., "models": {id:
// {"state": "installed", "version": ...}}}, always written whole from memory. A call still open
// when the cache goes ends with StateError.
class ModelInstallStateCache {
 public:
  explicit ModelInstallStateCache(Prefs& prefs) : prefs_(prefs) {}

  // Whether the cache describes `root` and may be trusted; reads the preference unless it was
  // loaded for that root already.
  QCoro::Task<bool> load(QString root);
  // Installed versions by model id, for the root last loaded.
  const std::map<QString, QString>& versions() const { return versions_; }
  // The stored text was there but could not be read as a cache.
  bool unreadable() const { return unreadable_; }

  // After a refresh: the installed versions found under `root` replace the whole cache.
  QCoro::Task<void> replace(QString root, std::map<QString, QString> versions);
  // One model installed (a version) or removed (none).
  QCoro::Task<void> set(QString root, QString modelId, std::optional<QString> version);

 private:
  QCoro::Task<void> write();

  Prefs& prefs_;
  std::map<QString, QString> versions_;
  std::optional<QString> loadedRoot_;
  std::optional<QString> unreadableText_;  // kept aside once before it is overwritten
  bool unreadable_ = false;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
