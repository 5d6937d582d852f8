#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <set>

#include "app/core/translation/catalog/translation_artifact_metadata.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "common/json.h"

namespace app {

class TranslationModelCapabilities;

// One local translation model; immutable and checked at construction.
class TranslationModelSpec {
 public:
  // The named arguments; the first block is required.
  struct Params {
    TranslationQualityProfile profile = TranslationQualityProfile::regular;
    QString modelId;
    QString displayName;
    QString subtitle;
    TranslationBackendKind backend = TranslationBackendKind::llamaCpp;
    QString sourceRepo;
    QString revision;
    QString quantization;
    QSet<QString> supportedLanguages;
    int contextTokens = 0;
    int maxNewTokens = 0;
    QSet<QString> fullSupportedLanguages;

    std::optional<TranslationArtifactMetadata> artifact;
    TranslationPromptFamily promptFamily = TranslationPromptFamily::hyMt2;
    // By prompt family when absent.
    std::optional<TranslationDecodingConfig> decodingConfig;
    std::set<InferencePlanBackend> supportedBackends{InferencePlanBackend::vulkan};
    InferencePlanBackend preferredBackend = InferencePlanBackend::vulkan;
    QString expectedLatencyClass = QStringLiteral("interactive");
    qint64 minimumRamBytes = 0;
    bool longTextRecommended = false;
  };

  // Throws std::invalid_argument naming the argument and its value.
  explicit TranslationModelSpec(Params params);

  // For a spec made like this one.
  const Params& params() const { return p_; }
  TranslationQualityProfile profile() const { return p_.profile; }
  const QString& modelId() const { return p_.modelId; }
  const QString& displayName() const { return p_.displayName; }
  const QString& subtitle() const { return p_.subtitle; }
  TranslationBackendKind backend() const { return p_.backend; }
  const QString& sourceRepo() const { return p_.sourceRepo; }
  const QString& revision() const { return p_.revision; }
  const QString& quantization() const { return p_.quantization; }
  const QSet<QString>& supportedLanguages() const { return p_.supportedLanguages; }
  int contextTokens() const { return p_.contextTokens; }
  int maxNewTokens() const { return p_.maxNewTokens; }
  const QSet<QString>& fullSupportedLanguages() const { return p_.fullSupportedLanguages; }
  const std::optional<TranslationArtifactMetadata>& artifact() const { return p_.artifact; }
  TranslationPromptFamily promptFamily() const { return p_.promptFamily; }
  const TranslationDecodingConfig& decodingConfig() const { return *p_.decodingConfig; }
  bool interactiveEligible() const { return true; }
  bool qualityGatePassed() const { return true; }
  const std::set<InferencePlanBackend>& supportedBackends() const { return p_.supportedBackends; }
  InferencePlanBackend preferredBackend() const { return p_.preferredBackend; }
  bool experimental() const { return false; }
  const QString& expectedLatencyClass() const { return p_.expectedLatencyClass; }
  qint64 minimumRamBytes() const { return p_.minimumRamBytes; }
  bool longTextRecommended() const { return p_.longTextRecommended; }

  // Rebuilt on every call; a SMaLL-100 spec keeps only its supported languages.
  TranslationModelCapabilities capabilities() const;
  bool isProductionReady() const;
  // "TranslationModelSpec(regular, id, llamaCpp, rev=..., q=Q4_K_M)".
  QString toString() const;

  // Artifact, backends, latency class and the fixed flags take no part.
  bool operator==(const TranslationModelSpec& other) const;

 private:
  Params p_;
};

// The generation budget of one request: the expected output for the text's length and direction
// plus a margin, inside what the context window leaves.
int translationMaxNewTokensFor(const QString& sourceCode, const QString& text, const TranslationModelSpec& spec,
                               const QString& targetCode);

}  // namespace app
