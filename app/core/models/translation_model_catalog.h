#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QString>

namespace app {

enum class TranslationQualityProfile { regular, professional };

// The downloadable GGUF file of a translation model.
struct TranslationArtifactMetadata {
  QString sha256;  // 64 hexadecimal digits
  qint64 sizeBytes = 0;
  QString license;
  QString primaryUrl;
  QString domesticUrl;
};

struct TranslationModelSpec {
  QString modelId;
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  QString revision;  // the source revision (a commit, or the hub's branch while none is pinned), used as the model's version
  std::optional<TranslationArtifactMetadata> artifact;  // none for engines without a file of their own
};

class TranslationCatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The translation models the registry builds manifests from: the built-in specs plus those that
// were verified at run time.
class TranslationModelCatalog {
 public:
  explicit TranslationModelCatalog(std::vector<TranslationModelSpec> verifiedSpecs = {})
      : verified_(std::move(verifiedSpecs)) {}

  static const std::vector<TranslationModelSpec>& builtInSpecs();

  // The profile's default model ("translation/hy-mt2-1.8b-q4" or "translation/hy-mt2-7b-q4"),
  // verified specs first; else the profile's first built-in spec. Throws TranslationCatalogError
  // when the catalog has no spec of that profile.
  TranslationModelSpec specFor(TranslationQualityProfile profile) const;
  // Built-in first, then verified.
  std::optional<TranslationModelSpec> specForModelId(const QString& modelId) const;

 private:
  std::vector<TranslationModelSpec> verified_;
};

}  // namespace app
