#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

class CloudCredentialStore;
class Prefs;

inline constexpr const char* kProfessionalOcrPresetId = "tencent-cloud-professional-cn";

// Whether the professional cloud OCR service can be used, and the name the user gave its provider.
struct ProfessionalOcrReadiness {
  bool ready = false;
  std::optional<QString> name;
};

// From the configured AI providers ("settings.aiProviders"): the first enabled provider of the
// professional preset whose SecretId and SecretKey are stored decides; without any provider of that
// preset, the preset's own stored credentials do. Fails when the stored list is not JSON.
QCoro::Task<ProfessionalOcrReadiness> readProfessionalOcrReadiness(Prefs& prefs, CloudCredentialStore& credentials);

}  // namespace app
