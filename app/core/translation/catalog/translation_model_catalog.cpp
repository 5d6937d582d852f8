#include "app/core/translation/catalog/translation_model_catalog.h"

#include <QStringList>

#include "app/core/translation/catalog/translation_language_options.h"
#include "app/core/translation/text/translation_languages.h"

namespace app {

namespace {

// Deployment values of the published model files. No digest of these files is recorded yet: an
// empty one keeps them from being offered for download, so nothing unverified is ever installed.
constexpr const char* kHubHost = "https://modelscope.cn";
constexpr const char* kHubAccount = "tolvane";

QString repoOf(const char* name) { return QString::fromLatin1(kHubAccount) + QLatin1Char('/') + QLatin1String(name); }

QSet<QString> labelsOf(const std::vector<TranslationLanguageOption>& options, const QSet<QString>* keep = nullptr) {
  QSet<QString> labels;
  for (const TranslationLanguageOption& option : options) {
    if (!keep || keep->contains(option.code)) labels.insert(option.label);
  }
  return labels;
}

struct ArtifactRow {
  const char* repo;
  const char* revision;
  const char* sha256;
  qint64 bytes;
  const char* license;
  const char* contract;
  const char* file;
};

TranslationArtifactMetadata artifactOf(const ArtifactRow& row) {
  const QString url =
      translationHubFileUrl(repoOf(row.repo), QString::fromLatin1(row.revision), QString::fromLatin1(row.file));
  return {QStringLiteral("model.gguf"),   QString::fromLatin1(row.revision), QString::fromLatin1(row.sha256),
          row.bytes,                      QString::fromLatin1(row.license), QString(),
          QString::fromLatin1(row.contract), url,                             url};
}

constexpr const char* kHunyuanLicense = "Tencent Hunyuan Community License";
constexpr const char* kGemmaLicense = "Gemma Terms of Use";
constexpr const char* kHyContract = "Hy-MT2 GGUF via llama.cpp chat template";
constexpr const char* kGemmaContract = "TranslateGemma GGUF via official chat template";

TranslationModelSpec llamaSpec(TranslationQualityProfile profile, const char* modelId, const char* displayName,
                               const char* subtitle, TranslationPromptFamily family, int maxNewTokens,
                               qint64 minimumRam, const ArtifactRow& artifact) {
  const QSet<QString> product(TranslationLanguages::productCodes().begin(), TranslationLanguages::productCodes().end());
  TranslationModelSpec::Params p;
  p.profile = profile;
  p.modelId = QString::fromLatin1(modelId);
  p.displayName = QString::fromUtf8(displayName);
  p.subtitle = QString::fromUtf8(subtitle);
  p.backend = TranslationBackendKind::llamaCpp;
  p.sourceRepo = repoOf(artifact.repo);
  p.revision = QString::fromLatin1(artifact.revision);
  p.quantization = QStringLiteral("Q4_K_M");
  p.supportedLanguages = product;
  p.contextTokens = 8192;
  p.maxNewTokens = maxNewTokens;
  p.fullSupportedLanguages = labelsOf(TranslationLanguageOptions::forFamily(family));
  p.artifact = artifactOf(artifact);
  p.promptFamily = family;
  p.minimumRamBytes = minimumRam;
  p.longTextRecommended = profile == TranslationQualityProfile::professional;
  return TranslationModelSpec(std::move(p));
}

std::vector<TranslationModelSpec> buildBuiltIn() {
  QSet<QString> small100(TranslationLanguages::productCodes().begin(), TranslationLanguages::productCodes().end());
  small100.insert(QStringLiteral("ko"));
  TranslationModelSpec::Params s;
  s.profile = TranslationQualityProfile::regular;
  s.modelId = QStringLiteral("translation/core/small100-int8");
  s.displayName = QStringLiteral("常规翻译 · 极速版");
  s.subtitle = QStringLiteral("586 MB · INT8 · SMaLL-100 · 常用语种");
  s.backend = TranslationBackendKind::small100Onnx;
  s.sourceRepo = repoOf("small100-onnx");
  s.revision = QStringLiteral("a0d8498bbf489866eeff5e53b53f6997d2b299db");
  s.quantization = QStringLiteral("INT8");
  s.supportedLanguages = small100;
  s.contextTokens = 1024;
  s.maxNewTokens = 256;
  s.fullSupportedLanguages = labelsOf(TranslationLanguageOptions::hyMt2(), &small100);
  s.supportedBackends = {InferencePlanBackend::autoSelect, InferencePlanBackend::directml, InferencePlanBackend::cpu};
  s.preferredBackend = InferencePlanBackend::autoSelect;
  s.expectedLatencyClass = QStringLiteral("fast");

  using P = TranslationQualityProfile;
  using F = TranslationPromptFamily;
  std::vector<TranslationModelSpec> list;
  list.emplace_back(std::move(s));
  list.push_back(llamaSpec(P::regular, "translation/hy-mt2-1.8b-q4", "常规翻译 · 平衡版",
                           "1.06 GB · Q4_K_M · HY-MT2-1.8B · 38 个语言项", F::hyMt2, 512, 0,
                           {"HY-MT2-1.8B-GGUF", "ef1d40b8b315575d30d1eb6579996130b8fc0bb2",
                            "", 1133080448,
                            kHunyuanLicense, kHyContract, "Hy-MT2-1.8B-Q4_K_M.gguf"}));
  list.push_back(llamaSpec(P::regular, "translation/translategemma-4b-q4-k-m", "常规翻译 · 扩展语种版",
                           "2.32 GB · Q4_K_M · 55 种语言 + 中文区域变体", F::translateGemma, 256, 0,
                           {"TranslateGemma-4B-GGUF", "fd2e388a08a8f11159dcdaf9e637975517b288c3",
                            "", 2489909312,
                            kGemmaLicense, kGemmaContract, "translategemma-4b-it-Q4_K_M.gguf"}));
  list.push_back(llamaSpec(P::professional, "translation/hy-mt2-7b-q4", "专业翻译 · 高质量版",
                           "4.31 GB · Q4_K_M · HY-MT2-7B · 38 个语言项", F::hyMt2, 512, 8589934592LL,
                           {"HY-MT2-7B-GGUF", "0ea6c87047cb05b5bc10cd51ee484e2ed0f6cb5f",
                            "", 4624648896LL,
                            kHunyuanLicense, kHyContract, "Hy-MT2-7B-Q4_K_M.gguf"}));
  list.push_back(llamaSpec(P::professional, "translation/translategemma-12b-q4-k-m", "专业翻译 · 扩展语种版",
                           "6.80 GB · Q4_K_M · 55 种语言 + 中文区域变体", F::translateGemma, 512, 12884901888LL,
                           {"TranslateGemma-12B-GGUF", "dc577614f1387600dadf4f0c73d755c6ff21ac32",
                            "", 7300793664LL,
                            kGemmaLicense, kGemmaContract, "translategemma-12b-it-Q4_K_M.gguf"}));
  return list;
}

std::vector<TranslationModelSpec>& catalogList() {
  static std::vector<TranslationModelSpec> list = buildBuiltIn();
  return list;
}

const std::vector<TranslationModelSpec>& builtIn() { return catalogList(); }

const std::vector<TranslationModelSpec>& verifiedList() { return catalogList(); }

QString defaultIdFor(TranslationQualityProfile profile) {
  return profile == TranslationQualityProfile::professional ? QStringLiteral("translation/hy-mt2-7b-q4")
                                                             : QStringLiteral("translation/hy-mt2-1.8b-q4");
}

const TranslationModelSpec* findIn(const std::vector<TranslationModelSpec>& list, const QString& id) {
  for (const TranslationModelSpec& spec : list) {
    if (spec.modelId() == id) return &spec;
  }
  return nullptr;
}

}  // namespace

QString translationHubFileUrl(const QString& sourceRepo, const QString& revision, const QString& filePath) {
  return QStringLiteral("%1/models/%2/resolve/%3/%4").arg(QLatin1String(kHubHost), sourceRepo, revision, filePath);
}

std::vector<TranslationModelSpec> TranslationModelCatalog::candidates() { return builtIn(); }

std::vector<TranslationModelSpec> TranslationModelCatalog::verified() { return verifiedList(); }

void TranslationModelCatalog::addExtraSpecs(std::vector<TranslationModelSpec> specs) {
  std::vector<TranslationModelSpec>& list = catalogList();
  for (TranslationModelSpec& spec : specs) {
    if (!findIn(list, spec.modelId())) list.push_back(std::move(spec));
  }
}

TranslationModelSpec TranslationModelCatalog::specFor(TranslationQualityProfile profile) {
  const QString id = defaultIdFor(profile);
  if (const auto* spec = findIn(verifiedList(), id)) return *spec;
  if (const auto* spec = findIn(builtIn(), id)) return *spec;
  for (const TranslationModelSpec& spec : builtIn()) {
    if (spec.profile() == profile) return spec;
  }
  return builtIn().front();
}

std::optional<TranslationModelSpec> TranslationModelCatalog::specForModelId(const QString& modelId) {
  if (const auto* spec = findIn(builtIn(), modelId)) return *spec;
  if (const auto* spec = findIn(verifiedList(), modelId)) return *spec;
  return std::nullopt;
}

TranslationQualityProfile TranslationModelCatalog::parseProfile(const std::optional<QString>& text) {
  return text && *text == QLatin1String("professional") ? TranslationQualityProfile::professional
                                                        : TranslationQualityProfile::regular;
}

QString TranslationModelCatalog::selectedModelPreferenceKeyFor(TranslationQualityProfile profile) {
  return QStringLiteral("translation.selectedModelId.") + translationProfileName(profile);
}

QString TranslationModelCatalog::selectableModelIdFor(TranslationQualityProfile profile,
                                                      const std::optional<QString>& selectedModelId) {
  if (selectedModelId) {
    const auto spec = specForModelId(*selectedModelId);
    if (spec && spec->profile() == profile) return spec->modelId();
  }
  return specFor(profile).modelId();
}

}  // namespace app
