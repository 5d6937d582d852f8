#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

class Prefs;

inline constexpr const char* kProfessionalOcrPresetId = "tencent-cloud-professional-cn";

// Whether the professional cloud OCR service can be used, and the name the user gave its provider.
struct ProfessionalOcrReadiness {
  bool ready = false;
  std::optional<QString> name;
};

// A secret of the secure store by its stored name.
using SecretReader = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

// The stored name of a provider's credential field: "settings.ai.secret.<provider>.<field>", each
// part with every character outside [A-Za-z0-9_.-] replaced by "_".
QString cloudCredentialSecretName(const QString& providerId, const QString& fieldId);

// From the configured AI providers ("settings.aiProviders"): the first enabled provider of the
// professional preset whose SecretId and SecretKey are stored decides; without any provider of that
// preset, the preset's own stored credentials do. Fails when the stored list is not JSON.
QCoro::Task<ProfessionalOcrReadiness> readProfessionalOcrReadiness(Prefs& prefs, SecretReader readSecret);

}  // namespace app
