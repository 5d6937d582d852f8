#include "app/core/translation/catalog/translation_model_definition.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"

namespace app {

namespace {

[[noreturn]] void refuse(const char* argument, const QString& value, const char* message = nullptr) {
  std::string text = std::string("invalid argument ") + argument + " (value: \"" + value.toStdString() + "\")";
  if (message) text += std::string(": ") + message;
  throw std::invalid_argument(text);
}

}  // namespace

TranslationModelSpec::TranslationModelSpec(Params params) : p_(std::move(params)) {
  if (p_.modelId.trimmed().isEmpty()) refuse("modelId", p_.modelId);
  if (p_.sourceRepo.trimmed().isEmpty()) refuse("sourceRepo", p_.sourceRepo);
  if (p_.quantization.trimmed().isEmpty()) refuse("quantization", p_.quantization);
  if (p_.supportedLanguages.isEmpty()) refuse("supportedLanguages", QString());
  if (p_.contextTokens < 1) refuse("contextTokens", QString::number(p_.contextTokens));
  if (p_.maxNewTokens < 1) refuse("maxNewTokens", QString::number(p_.maxNewTokens));
  if (!isValidCommitRevision(p_.revision))
    refuse("revision", p_.revision, "生产规格必须提供真实的 40 位小写十六进制 commit revision");
  if (p_.quantization == QLatin1String("unverified"))
    refuse("quantization", p_.quantization, "生产规格必须提供已验证的量化名称");
  if (!p_.decodingConfig) p_.decodingConfig = TranslationDecodingConfig::forFamily(p_.promptFamily);
}

TranslationModelCapabilities TranslationModelSpec::capabilities() const {
  std::optional<QSet<QString>> keep;
  if (p_.backend == TranslationBackendKind::small100Onnx) keep = p_.supportedLanguages;
  return capabilitiesForModel(p_.promptFamily, p_.modelId, keep);
}

bool TranslationModelSpec::isProductionReady() const {
  if (!isValidCommitRevision(p_.revision)) return false;
  if (p_.quantization == QLatin1String("unverified") || p_.contextTokens <= 0 || p_.maxNewTokens <= 0) return false;
  for (const QString& code : TranslationLanguages::productCodes()) {
    if (!p_.supportedLanguages.contains(code)) return false;
  }
  if (p_.backend == TranslationBackendKind::small100Onnx) return true;
  return p_.artifact && p_.artifact->isDownloadable();
}

QString TranslationModelSpec::toString() const {
  return QStringLiteral("TranslationModelSpec(%1, %2, %3, rev=%4, q=%5)")
      .arg(translationProfileName(p_.profile), p_.modelId, translationBackendName(p_.backend),
           p_.revision.isEmpty() ? QStringLiteral("<unset>") : p_.revision, p_.quantization);
}

bool TranslationModelSpec::operator==(const TranslationModelSpec& o) const {
  return p_.profile == o.p_.profile && p_.modelId == o.p_.modelId && p_.displayName == o.p_.displayName &&
         p_.subtitle == o.p_.subtitle && p_.backend == o.p_.backend && p_.sourceRepo == o.p_.sourceRepo &&
         p_.revision == o.p_.revision && p_.quantization == o.p_.quantization &&
         p_.contextTokens == o.p_.contextTokens && p_.maxNewTokens == o.p_.maxNewTokens &&
         p_.fullSupportedLanguages == o.p_.fullSupportedLanguages && p_.promptFamily == o.p_.promptFamily &&
         *p_.decodingConfig == *o.p_.decodingConfig && p_.supportedLanguages == o.p_.supportedLanguages &&
         p_.minimumRamBytes == o.p_.minimumRamBytes && p_.longTextRecommended == o.p_.longTextRecommended;
}

int translationMaxNewTokensFor(const QString& sourceCode, const QString& text, const TranslationModelSpec& spec,
                               const QString& targetCode) {
  const qint64 bytes = text.toUtf8().size();
  const int sourceTokens = static_cast<int>(std::clamp<qint64>((bytes + 2) / 3, 1, 4096));
  const bool fromChinese = sourceCode.startsWith(QLatin1String("zh"));
  double ratio = 1.25;
  if (sourceCode == QLatin1String("en") && targetCode.startsWith(QLatin1String("zh"))) ratio = 1.45;
  else if (fromChinese && targetCode == QLatin1String("en")) ratio = 2.0;
  const int expected = static_cast<int>(std::ceil(sourceTokens * ratio));
  const int budget = std::clamp(spec.contextTokens() - sourceTokens - 16, 1, spec.maxNewTokens());
  if (budget <= 31) return budget;
  return std::clamp(expected + (fromChinese ? 32 : 24), 32, budget);
}

}  // namespace app
