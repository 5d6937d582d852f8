#include "app/features/ocr/professional_ocr_readiness.h"

#include <stdexcept>
#include <vector>

#include "app/core/storage/prefs.h"
#include "common/json.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

QString safe(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('.') ||
                      c == QLatin1Char('-');
    if (!kept) c = QLatin1Char('_');
  }
  return out;
}

struct ProfessionalProvider {
  QString id;
  QString name;
  bool enabled = true;
};

// The stored providers of the professional preset, in stored order.
std::vector<ProfessionalProvider> professionalProviders(const std::optional<QString>& stored) {
  std::vector<ProfessionalProvider> found;
  if (!stored || stored->trimmed().isEmpty()) return found;
  std::string error;
  const std::optional<Json> parsed = common::parseJson(stored->toStdString(), &error);
  if (!parsed) throw std::runtime_error("settings.aiProviders is not JSON: " + error);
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

QCoro::Task<bool> credentialReady(SecretReader& readSecret, QString providerId) {
  for (const char* field : {"secretId", "secretKey"}) {
    QString name = cloudCredentialSecretName(providerId, QString::fromLatin1(field));
    const std::optional<QString> value = co_await readSecret(std::move(name));
    if (!value || value->trimmed().isEmpty()) co_return false;
  }
  co_return true;
}

}  // namespace

QString cloudCredentialSecretName(const QString& providerId, const QString& fieldId) {
  return QStringLiteral("settings.ai.secret.") + safe(providerId) + QLatin1Char('.') + safe(fieldId);
}

QCoro::Task<ProfessionalOcrReadiness> readProfessionalOcrReadiness(Prefs& prefs, SecretReader readSecret) {
  QString key = QStringLiteral("settings.aiProviders");
  const std::optional<QString> stored = co_await prefs.getString(std::move(key));
  const std::vector<ProfessionalProvider> providers = professionalProviders(stored);
  if (providers.empty()) {
    QString preset = QString::fromLatin1(kProfessionalOcrPresetId);
    const bool ready = co_await credentialReady(readSecret, std::move(preset));
    co_return ProfessionalOcrReadiness{ready, std::nullopt};
  }
  for (const ProfessionalProvider& provider : providers) {
    if (!provider.enabled) continue;
    const bool ready = co_await credentialReady(readSecret, provider.id);
    if (!ready) continue;
    const QString name = provider.name.trimmed();
    co_return ProfessionalOcrReadiness{true, name.isEmpty() ? std::nullopt : std::optional(name)};
  }
  co_return ProfessionalOcrReadiness{};
}

}  // namespace app
