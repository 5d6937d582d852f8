#include "app/core/ai/catalog/cloud_model_catalog.h"

#include <QTimeZone>

#include "app/core/ai/catalog/catalog_json.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QDateTime> parseTime(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
}

QDateTime nowOf(const common::Clock& clock) { return QDateTime::fromMSecsSinceEpoch(clock.wallMillis(), QTimeZone::utc()); }

const CloudModelDescriptor* bundledById(const std::vector<CloudModelDescriptor>& bundled, const QString& id) {
  for (const CloudModelDescriptor& model : bundled)
    if (model.id == id) return &model;
  return nullptr;
}

bool contains(const std::vector<CloudModelDescriptor>& models, const QString& id) {
  return bundledById(models, id) != nullptr;
}

// The reply's "data" entries that are objects with a non-blank text "id".
template <typename Each>
void forEachEntry(const Json& reply, Each each) {
  const Json* data = common::memberOf(reply, "data");
  if (!data || !data->is_array()) return;
  for (const Json& entry : *data) {
    const Json* id = common::memberOf(entry, "id");
    if (!id || !id->is_string()) continue;
    const QString text = QString::fromStdString(id->get<std::string>()).trimmed();
    if (!text.isEmpty()) each(entry, text);
  }
}

// The first member that is there, read as a positive integer.
std::optional<std::int64_t> firstPositive(const Json* value, const Json* alternative) {
  return catalogPositiveInt(value ? value : alternative);
}

bool discoverable(const CloudModelCatalogRequest& request) {
  const QString& preset = request.presetId;
  if (preset == QLatin1String("openai") || preset == QLatin1String("openrouter") || preset == QLatin1String("xai")) return true;
  return preset == QLatin1String("google-gemini") &&
         (request.apiFormat == QLatin1String("openai-chat-completions") || request.apiFormat == QLatin1String("openai-responses"));
}

}  // namespace

Json CloudModelCatalogCache::toJson() const {
  Json out = Json::object();
  out["version"] = version;
  out["fetched_at"] = isoUtc(fetchedAt).toStdString();
  out["expires_at"] = isoUtc(expiresAt).toStdString();
  Json list = Json::array();
  for (const CloudModelDescriptor& model : models) list.push_back(model.toJson(CloudModelCatalogSource::remote));
  out["models"] = std::move(list);
  return out;
}

std::optional<CloudModelCatalogCache> CloudModelCatalogCache::tryParse(const Json& value) {
  const std::optional<QDateTime> fetched = parseTime(common::memberOf(value, "fetched_at"));
  const std::optional<QDateTime> expires = parseTime(common::memberOf(value, "expires_at"));
  const Json* models = common::memberOf(value, "models");
  if (!fetched || !expires || !models || !models->is_array()) return std::nullopt;
  CloudModelCatalogCache cache;
  cache.version = catalogPositiveInt(common::memberOf(value, "version")).value_or(kVersion);
  cache.fetchedAt = *fetched;
  cache.expiresAt = *expires;
  for (const Json& entry : *models)
    if (entry.is_object()) cache.models.push_back(CloudModelDescriptor::fromJson(entry));
  return cache;
}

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
  co_return CloudModelCatalogCache::tryParse(*parsed);
}

QCoro::Task<bool> PrefsCloudModelCatalogCacheStore::write(QString presetId, CloudModelCatalogCache cache) {
  co_return co_await prefs_.setString(keyFor(presetId), QString::fromStdString(common::writeJson(cache.toJson())));
}

CloudModelCatalogResult CloudModelCatalogFallback::fromBundled(const std::vector<CloudModelDescriptor>& bundled,
                                                               const std::optional<CloudModelCatalogCache>& cache,
                                                               const QDateTime& now) {
  if (cache && cache->version == CloudModelCatalogCache::kVersion && !cache->isExpired(now)) return {cache->models};
  return {bundled};
}

std::vector<CloudModelDescriptor> normalizeOpenAiCompatibleModels(const Json& reply,
                                                                  const std::vector<CloudModelDescriptor>& bundled) {
  std::vector<CloudModelDescriptor> result;
  forEachEntry(reply, [&](const Json& entry, const QString& id) {
    if (contains(result, id)) return;
    const CloudModelDescriptor* known = bundledById(bundled, id);
    std::optional<QStringList> modalities;
    if (const Json* architecture = common::memberOf(entry, "architecture"); architecture && architecture->is_object()) {
      modalities = QStringList();
      if (const Json* list = common::memberOf(*architecture, "input_modalities"); list && list->is_array())
        for (const Json& m : *list)
          if (m.is_string() && !catalogText(&m).isEmpty()) modalities->push_back(catalogText(&m));
    }
    CloudModelDescriptor d;
    d.id = id;
    if (modalities || !known) {
      d.capabilities = {CloudModelCapability::textInput, CloudModelCapability::aiChat};
      for (const QString& m : modalities.value_or(QStringList()))
        if (m.toLower() == QLatin1String("image")) d.capabilities.insert(CloudModelCapability::imageInput);
    } else {
      d.capabilities = known->capabilities;
    }
    const QString name = catalogText(common::memberOf(entry, "name"));
    d.displayName = !name.isEmpty() ? name : known ? known->displayName : id;
    d.officialSourceUrl = known ? known->officialSourceUrl : std::nullopt;
    d.contextWindow = firstPositive(common::memberOf(entry, "context_length"), common::memberOf(entry, "contextWindow"));
    if (!d.contextWindow && known) d.contextWindow = known->contextWindow;
    d.maxOutputTokens = firstPositive(common::memberOf(entry, "max_output_tokens"), common::memberOf(entry, "maxOutputTokens"));
    if (!d.maxOutputTokens && known) d.maxOutputTokens = known->maxOutputTokens;
    if (known) {
      d.declaredApplicationCapabilities = known->applicationCapabilities();
      d.declaredAiCapabilities = known->aiCapabilities();
      d.blockedApplicationCapabilities = known->blockedApplicationCapabilities.value_or(CloudCapabilities{});
      d.blockedAiCapabilities = known->blockedAiCapabilities.value_or(AiModelCapabilities{});
    }
    result.push_back(std::move(d));
  });
  return result;
}

std::vector<CloudModelDescriptor> normalizeGoogleModels(const Json& reply, const std::vector<CloudModelDescriptor>& bundled) {
  static const QStringList kKnown{"gemini-2.5-flash", "gemini-2.5-flash-lite", "gemini-2.5-pro", "gemini-3.8-flash",
                                  "gemini-3.7-flash", "gemini-3.1-pro-preview", "gemini-3-flash-preview"};
  std::vector<CloudModelDescriptor> result;
  forEachEntry(reply, [&](const Json& entry, QString id) {
    if (id.startsWith(QLatin1String("models/"))) id = id.mid(7);
    if (id.isEmpty() || contains(result, id)) return;
    CloudModelDescriptor d;
    d.id = id;
    d.capabilities = kKnown.contains(id) ? CloudModelCapabilitySet{CloudModelCapability::textInput, CloudModelCapability::imageInput,
                                                                  CloudModelCapability::ocr, CloudModelCapability::translation,
                                                                  CloudModelCapability::aiChat}
                                         : CloudModelCapabilitySet{CloudModelCapability::textInput};
    QString name = catalogText(common::memberOf(entry, "display_name"));
    if (name.isEmpty()) name = catalogText(common::memberOf(entry, "displayName"));
    d.displayName = name.isEmpty() ? id : name;
    if (const CloudModelDescriptor* known = bundledById(bundled, id)) d.officialSourceUrl = known->officialSourceUrl;
    d.contextWindow = firstPositive(common::memberOf(entry, "input_token_limit"), common::memberOf(entry, "inputTokenLimit"));
    d.maxOutputTokens = firstPositive(common::memberOf(entry, "output_token_limit"), common::memberOf(entry, "outputTokenLimit"));
    result.push_back(std::move(d));
  });
  return result;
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
  const std::optional<CloudModelCatalogCache> cache = co_await cache_->read(request.presetId);
  if (discoverable(request) && !request.apiKey.trimmed().isEmpty()) {
    std::vector<CloudModelDescriptor> models = co_await fetch(request);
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
      if (written) co_return CloudModelCatalogResult{std::move(models), true};
    }
  }
  co_return CloudModelCatalogFallback::fromBundled(request.bundledModels, cache, nowOf(clock_));
}

}  // namespace app
