#include "app/core/ai/catalog/cloud_model_catalog.h"

#include <QTimeZone>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_model_list_wire.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QDateTime nowOf(const common::Clock& clock) { return QDateTime::fromMSecsSinceEpoch(clock.wallMillis(), QTimeZone::utc()); }

bool discoverable(const CloudModelCatalogRequest& request) {
  const QString& preset = request.presetId;
  if (preset == QLatin1String("openai") || preset == QLatin1String("openrouter") || preset == QLatin1String("xai")) return true;
  return preset == QLatin1String("google-gemini") &&
         (request.apiFormat == QLatin1String("openai-chat-completions") || request.apiFormat == QLatin1String("openai-responses"));
}

void ensureOpen(const common::Lifetime::Guard& discovery) {
  if (!discovery.alive()) throw StateError(QStringLiteral("model discovery ended: its catalog was closed"));
}

}  // namespace

QString PrefsCloudModelCatalogCacheStore::keyFor(const QString& presetId) {
  QString safe = presetId;
  for (QChar& c : safe) {
    const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                      c == QLatin1Char('-');
    if (!kept) c = QLatin1Char('_');
  }
  return QStringLiteral("settings.cloud.modelCatalog.") + safe;
}

QCoro::Task<std::optional<CloudModelCatalogCache>> PrefsCloudModelCatalogCacheStore::read(QString presetId) {
  const std::optional<QString> stored = co_await prefs_.getString(keyFor(presetId));
  if (!stored || stored->trimmed().isEmpty()) co_return std::nullopt;
  const std::optional<Json> parsed = common::parseJson(stored->toStdString());
  if (!parsed) co_return std::nullopt;
  co_return cloudModelCatalogCacheFromJson(*parsed);
}

QCoro::Task<bool> PrefsCloudModelCatalogCacheStore::write(QString presetId, CloudModelCatalogCache cache) {
  co_return co_await prefs_.setString(keyFor(presetId), QString::fromStdString(common::writeJson(cloudModelCatalogCacheToJson(cache))));
}

CloudModelCatalogResult CloudModelCatalogFallback::fromBundled(const std::vector<CloudModelDescriptor>& bundled,
                                                               const std::optional<CloudModelCatalogCache>& cache,
                                                               const QDateTime& now) {
  if (cache && cache->version == CloudModelCatalogCache::kVersion && !cache->isExpired(now)) return {cache->models};
  return {bundled};
}

QUrl modelsUri(const QString& baseUrl) {
  QString base = baseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return QUrl(base + QStringLiteral("/models"), QUrl::StrictMode);
}

CloudModelCatalogHttpDiscovery::CloudModelCatalogHttpDiscovery(Prefs& prefs, ai::AiHttpExchange::Timeouts timeouts,
                                                               const common::Clock& clock)
    : CloudModelCatalogHttpDiscovery(std::make_unique<PrefsCloudModelCatalogCacheStore>(prefs), timeouts, clock) {}

CloudModelCatalogHttpDiscovery::CloudModelCatalogHttpDiscovery(std::unique_ptr<CloudModelCatalogCacheStore> cache,
                                                               ai::AiHttpExchange::Timeouts timeouts,
                                                               const common::Clock& clock)
    : cache_(std::move(cache)), timeouts_(timeouts), clock_(clock) {}

CloudModelCatalogHttpDiscovery::~CloudModelCatalogHttpDiscovery() = default;

QCoro::Task<std::vector<CloudModelDescriptor>> CloudModelCatalogHttpDiscovery::fetch(const CloudModelCatalogRequest& request) {
  ai::AiHttpExchange::Headers headers{{"Authorization", "Bearer " + request.apiKey.trimmed().toUtf8()},
                                      {"Accept", "application/json"}};
  try {
    const ai::AiHttpReply response =
        co_await ai::fetchHttp("GET", modelsUri(request.baseUrl), std::move(headers), {}, timeouts_);
    const int status = response.status.value_or(0);
    if (status < 200 || status > 299) {
      common::debugLog("ai-catalog", QStringLiteral("model list answered with status %1").arg(status));
      co_return {};
    }
    const std::optional<Json> reply = common::parseJson(response.body.toStdString());
    if (!reply) co_return {};
    co_return request.presetId == QLatin1String("google-gemini") ? normalizeGoogleModels(*reply, request.bundledModels)
                                                                  : normalizeOpenAiCompatibleModels(*reply, request.bundledModels);
  } catch (const ai::AiHttpError& e) {
    common::debugLog("ai-catalog", QStringLiteral("model list not fetched: ") + QString::fromStdString(e.what()));
  }
  co_return {};
}

QCoro::Task<CloudModelCatalogResult> CloudModelCatalogHttpDiscovery::discover(CloudModelCatalogRequest request) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const std::optional<CloudModelCatalogCache> cache = co_await cache_->read(request.presetId);
  ensureOpen(alive);
  if (discoverable(request) && !request.apiKey.trimmed().isEmpty()) {
    std::vector<CloudModelDescriptor> models = co_await fetch(request);
    ensureOpen(alive);
    if (!models.empty()) {
      const QDateTime now = nowOf(clock_);
      CloudModelCatalogCache fresh{CloudModelCatalogCache::kVersion, now,
                                   now.addSecs(kCacheLifetime.count()), models};
      bool written = false;
      try {
        written = co_await cache_->write(request.presetId, std::move(fresh));
      } catch (const std::exception& e) {
        common::debugLog("ai-catalog", QStringLiteral("model list cache not written: ") + QString::fromStdString(e.what()));
      }
      ensureOpen(alive);
      if (written) co_return CloudModelCatalogResult{std::move(models), true};
    }
  }
  co_return CloudModelCatalogFallback::fromBundled(request.bundledModels, cache, nowOf(clock_));
}

}  // namespace app
