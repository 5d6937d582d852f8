#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/clock.h"
#include "common/lifetime.h"

namespace app {

class Prefs;

struct CloudModelCatalogRequest {
  QString baseUrl;
  QString apiFormat;  // wire name of CloudApiFormat
  QString presetId;
  std::vector<CloudModelDescriptor> bundledModels;
  QString apiKey;
};

struct CloudModelCatalogResult {
  std::vector<CloudModelDescriptor> models;
  // The provider answered this list now; false for the cache or the built-in models.
  bool live = false;
};

// The last good model list of a preset.
struct CloudModelCatalogCache {
  static constexpr std::int64_t kVersion = 1;

  std::int64_t version = kVersion;
  QDateTime fetchedAt;
  QDateTime expiresAt;
  std::vector<CloudModelDescriptor> models;

  // True unless the expiry lies strictly after now.
  bool isExpired(const QDateTime& now) const { return !(expiresAt > now); }
};

class CloudModelCatalogCacheStore {
 public:
  virtual ~CloudModelCatalogCacheStore() = default;
  virtual QCoro::Task<std::optional<CloudModelCatalogCache>> read(QString presetId) = 0;
  // False when the value did not reach the store.
  virtual QCoro::Task<bool> write(QString presetId, CloudModelCatalogCache cache) = 0;
};

// "settings.cloud.modelCatalog." + the preset id with every character outside [A-Za-z0-9_.-] as "_".
class PrefsCloudModelCatalogCacheStore : public CloudModelCatalogCacheStore {
 public:
  explicit PrefsCloudModelCatalogCacheStore(Prefs& prefs) : prefs_(prefs) {}
  static QString keyFor(const QString& presetId);
  QCoro::Task<std::optional<CloudModelCatalogCache>> read(QString presetId) override;
  QCoro::Task<bool> write(QString presetId, CloudModelCatalogCache cache) override;

 private:
  Prefs& prefs_;
};

struct CloudModelCatalogFallback {
  // The fresh version-1 cache, else the built-in models, else nothing.
  static CloudModelCatalogResult fromBundled(const std::vector<CloudModelDescriptor>& bundled,
                                             const std::optional<CloudModelCatalogCache>& cache, const QDateTime& now);
};

// The base URL trimmed, without trailing "/", followed by "/models".
QUrl modelsUri(const QString& baseUrl);

class CloudModelCatalogDiscovery {
 public:
  virtual ~CloudModelCatalogDiscovery() = default;
  virtual QCoro::Task<CloudModelCatalogResult> discover(CloudModelCatalogRequest request) = 0;
};

// One GET of the provider's models list, kept for six hours as the fallback. Network and data
// problems never fail: they give the cache, else the built-in models. The models address obeys
// the HTTP client's rule (https except loopback), its bounded time-outs and its reply cap. A
// discovery still open when this goes (the settings window closed) ends with StateError.
class CloudModelCatalogHttpDiscovery : public CloudModelCatalogDiscovery {
 public:
  static constexpr std::chrono::seconds kCacheLifetime{21600};
  static ai::AiHttpExchange::Timeouts defaultTimeouts() {
    return {std::chrono::seconds(10), std::chrono::seconds(15), std::chrono::seconds(30)};
  }

  explicit CloudModelCatalogHttpDiscovery(Prefs& prefs, ai::AiHttpExchange::Timeouts timeouts = defaultTimeouts(),
                                          const common::Clock& clock = common::systemClock());
  CloudModelCatalogHttpDiscovery(std::unique_ptr<CloudModelCatalogCacheStore> cache, ai::AiHttpExchange::Timeouts timeouts,
                                 const common::Clock& clock);
  ~CloudModelCatalogHttpDiscovery() override;

  QCoro::Task<CloudModelCatalogResult> discover(CloudModelCatalogRequest request) override;

 private:
  QCoro::Task<std::vector<CloudModelDescriptor>> fetch(const CloudModelCatalogRequest& request);

  std::unique_ptr<CloudModelCatalogCacheStore> cache_;
  ai::AiHttpExchange::Timeouts timeouts_;
  const common::Clock& clock_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
