#include "app/features/ocr/professional_ocr_readiness.h"

#include <stdexcept>
#include <vector>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

struct ProfessionalProvider {
  QString id;
  QString name;
  bool enabled = true;
};

// The stored providers of the professional preset, in stored order.
std::vector<ProfessionalProvider> professionalProviders(const std::optional<QString>& stored) {
  std::vector<ProfessionalProvider> found;
  if (!stored || stored->trimmed().isEmpty()) return found;
  const auto parsed = common::parseJsonOrError(stored->toStdString());
  if (!parsed) throw std::runtime_error("settings.aiProviders is not JSON: " + parsed.error().message.toStdString());
  if (!parsed->is_array()) return found;
  for (const Json& entry : *parsed) {
    if (!entry.is_object()) continue;
    const QString id = common::textOf(entry, "id").value_or(QString()).trimmed();
    if (id.isEmpty() || common::textOf(entry, "preset_id") != QLatin1String(kProfessionalOcrPresetId)) continue;
    const auto name = entry.find("name");
    const bool named = name != entry.end() && !name->is_null();
    const QString shown = named ? common::textOf(entry, "name").value_or(QString()) : id;
    found.push_back({id, shown, entry.value("enabled", Json(true)) != Json(false)});
  }
  return found;
}

QCoro::Task<bool> credentialReady(CloudCredentialStore& credentials, QString providerId) {
  const CloudProviderPreset& preset = CloudProviderCatalog::forId(QString::fromLatin1(kProfessionalOcrPresetId));
  co_return co_await credentials.credentialReady(std::move(providerId), preset.credentialFields);
}

}  // namespace

QCoro::Task<ProfessionalOcrReadiness> readProfessionalOcrReadiness(Prefs& prefs, CloudCredentialStore& credentials) {
  QString key = QStringLiteral("settings.aiProviders");
  const std::optional<QString> stored = co_await prefs.getString(std::move(key));
  const std::vector<ProfessionalProvider> providers = professionalProviders(stored);
  if (providers.empty()) {
    QString preset = QString::fromLatin1(kProfessionalOcrPresetId);
    const bool ready = co_await credentialReady(credentials, std::move(preset));
    co_return ProfessionalOcrReadiness{ready, std::nullopt};
  }
  for (const ProfessionalProvider& provider : providers) {
    if (!provider.enabled) continue;
    const bool ready = co_await credentialReady(credentials, provider.id);
    if (!ready) continue;
    const QString name = provider.name.trimmed();
    co_return ProfessionalOcrReadiness{true, name.isEmpty() ? std::nullopt : std::optional(name)};
  }
  co_return ProfessionalOcrReadiness{};
}

}  // namespace app
