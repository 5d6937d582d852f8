#include "app/features/translation/translation_page_texts.h"

#include <algorithm>

#include "app/core/translation/cloud/cloud_translation_language_catalog.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/translation/catalog/translation_model_presentation.h"

namespace app {

namespace {

QString profileName(const TranslationState& state) {
  return state.profile == TranslationQualityProfile::professional ? QStringLiteral("专业翻译") : QStringLiteral("常规翻译");
}

// "正在分段翻译 k/n" while more than one segment is planned; none otherwise.
std::optional<QString> segmentProgress(const TranslationState& state) {
  const int n = state.progressive.segmentCount;
  if (n <= 1) return std::nullopt;
  const int k = std::clamp(state.progressive.currentSegmentIndex, 0, n - 1) + 1;
  return QStringLiteral("正在分段翻译 %1/%2").arg(k).arg(n);
}

QString qualityLabel(const QString& code) {
  static const std::pair<const char*, const char*> labels[] = {
      {"webNovelTerminologyReview", "网文术语建议复核"},
      {"numeric_tokens_changed_require_review", "数字/日期有差异，建议复核"},
      {"numeric_tokens_require_review", "OCR 数字可能需要复核"},
      {"abnormal_length_require_review", "译文长度和原文差异较大，建议复核"},
      {"partial_segment_retained", "后面的分段未完成，已保留前面的译文"},
      {"repetition_trimmed", "译文后段出现重复，已截掉重复部分"},
      {"professionalNotInstalled", "专业模型未安装，当前使用常规翻译"},
      {"fallbackModel", "已使用备用模型"}};
  for (const auto& [known, label] : labels)
    if (code == QLatin1String(known)) return QString::fromUtf8(label);
  return QStringLiteral("质量提示：") + code;
}

// The selected local model when this version cannot install it (its files have no recorded digest).
std::optional<TranslationModelSpec> uninstallableSelection(const TranslationState& state) {
  if (state.isCloud()) return std::nullopt;
  const auto spec = TranslationModelCatalog::specForModelId(state.selectedModelId);
  if (!spec || isTranslationModelInstallable(*spec)) return std::nullopt;
  return spec;
}

}  // namespace

QString TranslationPageTexts::statusText(const TranslationState& state) {
  switch (state.status) {
    case TranslationStatus::idle:
      return state.canTranslate() ? QStringLiteral("等待翻译") : QStringLiteral("正在读取模型状态");
    case TranslationStatus::extractingText: return QStringLiteral("正在识别");
    case TranslationStatus::detectingLanguage: return QStringLiteral("正在识别语言");
    case TranslationStatus::translating:
      if (state.progressive.overallStatus == TranslationProgressStatus::planning)
        return QStringLiteral("正在拆分长文本并翻译…");
      if (const auto progress = segmentProgress(state)) return *progress;
      return QStringLiteral("正在使用") + profileName(state);
    case TranslationStatus::escalating: return QStringLiteral("正在尝试专业翻译");
    case TranslationStatus::success:
      // A source edit reads as a success until its translation starts; without a result there is
      // nothing to call done yet.
      if (state.machineTranslation.isEmpty() && state.editedTranslation.isEmpty()) return QStringLiteral("等待翻译");
      if (state.automaticallyEscalated) return QStringLiteral("已自动使用专业翻译");
      return state.resultStale() ? QStringLiteral("译文已过期") : QStringLiteral("翻译完成");
    case TranslationStatus::packageMissing:
      if (uninstallableSelection(state)) return QStringLiteral("所选模型无法安装");
      return state.profile == TranslationQualityProfile::professional ? QStringLiteral("专业翻译暂不可用")
                                                                      : QStringLiteral("当前语言包未安装");
    case TranslationStatus::sourceLanguageRequired: return QStringLiteral("请手动选择源语言");
    case TranslationStatus::failed: return QStringLiteral("翻译失败");
  }
  return {};
}

std::optional<QString> TranslationPageTexts::qualityWarningLabel(const std::optional<QString>& warning) {
  if (!warning || warning->trimmed().isEmpty()) return std::nullopt;
  QStringList labels;
  for (const QString& part : warning->split(QLatin1Char(';'))) {
    const QString code = part.trimmed();
    if (code.isEmpty()) continue;
    const QString label = qualityLabel(code);
    if (!labels.contains(label)) labels.push_back(label);
  }
  if (labels.isEmpty()) return std::nullopt;
  return labels.join(QStringLiteral("；"));
}

QString TranslationPageTexts::statusLabel(const TranslationState& state) {
  const QString status = statusText(state);
  const std::optional<QString> quality = qualityWarningLabel(state.qualityWarning);
  return quality ? status + QStringLiteral(" · ") + *quality : status;
}

QString TranslationPageTexts::sourceHint(const TranslationState& state) {
  switch (state.status) {
    case TranslationStatus::idle: return QStringLiteral("识别结果会显示在这里。");
    case TranslationStatus::extractingText: return QStringLiteral("正在识别当前选区...");
    case TranslationStatus::detectingLanguage: return QStringLiteral("正在识别语言...");
    case TranslationStatus::failed:
      if (state.editedSourceText.isEmpty()) return state.error.value_or(QStringLiteral("识别失败，可手动输入原文。"));
      break;
    default: break;
  }
  return QStringLiteral("可直接修订识别文本。");
}

QString TranslationPageTexts::translationHint(const TranslationState& state) {
  const bool professional = state.profile == TranslationQualityProfile::professional;
  switch (state.status) {
    case TranslationStatus::detectingLanguage: return QStringLiteral("正在识别语言...");
    case TranslationStatus::translating:
      if (const auto progress = segmentProgress(state)) return *progress;
      return QStringLiteral("正在使用") + profileName(state) + QStringLiteral("...");
    case TranslationStatus::escalating: return QStringLiteral("常规结果校验未通过，正在尝试专业翻译...");
    case TranslationStatus::packageMissing:
      if (const auto spec = uninstallableSelection(state)) return *translationModelInstallRefusal(*spec);
      return professional ? QStringLiteral("专业翻译暂不可用，请在设置中准备模型。")
                          : QStringLiteral("当前语言包未安装，请在设置中下载。");
    case TranslationStatus::sourceLanguageRequired: return QStringLiteral("无法可靠识别语言，请手动选择源语言。");
    case TranslationStatus::failed: return cloudFailureFeedbackMessage(state);
    default: return QStringLiteral("翻译结果会显示在识别结果下方。");
  }
}

QString TranslationPageTexts::cloudFailureFeedbackMessage(const TranslationState& state) {
  QString message = state.error.value_or(QStringLiteral("翻译失败，旧结果会保留。"));
  const QString code = state.cloudFailureCode.value_or(QString()).trimmed();
  if (state.isCloud() && !code.isEmpty()) {
    message += QStringLiteral("\n错误码：") + code;
    if (state.requestFailureStatusCode) message += QStringLiteral(" · HTTP ") + QString::number(*state.requestFailureStatusCode);
  }
  return message;
}

QString TranslationPageTexts::requestFailureFeedbackMessage(const TranslationState& state, std::optional<int> statusCode) {
  QString message = state.error.value_or(QStringLiteral("供应商拒绝了翻译请求，请检查模型和请求参数"));
  if (statusCode) message += QStringLiteral("\n错误码：HTTP ") + QString::number(*statusCode);
  return message;
}

QString TranslationPageTexts::captureRejectionMessage(const QString& reason) {
  static const std::pair<const char*, const char*> notices[] = {
      {"capture_in_progress", "截图进行中，请稍后重试"},
      {"capture_handler_unavailable", "截图功能暂不可用"},
      {"capture_start_failed", "截图启动失败，请重试"},
      {"tool_window_not_ready", "截图功能正在准备"},
      {"capture_response_missing", "截图请求无响应"},
      {"capture_response_invalid", "截图请求无效"}};
  for (const auto& [known, notice] : notices)
    if (reason == QLatin1String(known)) return QString::fromUtf8(notice);
  return QStringLiteral("截图请求被拒绝");
}

TranslationModelCapabilities TranslationPageTexts::languageCapabilitiesFor(const TranslationState& state) {
  if (state.currentCapabilities) return *state.currentCapabilities;
  if (state.isCloud() && state.cloudProviderId && state.cloudModelId)
    return CloudTranslationLanguageCatalog::forModel(*state.cloudModelId, *state.cloudProviderId);
  if (const auto spec = TranslationModelCatalog::specForModelId(state.selectedModelId)) return spec->capabilities();
  return TranslationModelCatalog::specFor(state.profile).capabilities();
}

QStringList TranslationPageTexts::sourceLanguageEntries(const TranslationModelCapabilities& capabilities) {
  QStringList entries{QString::fromUtf8(kTranslationAutoSource)};
  const auto offers = [&capabilities](const char* code) { return capabilities.optionFor(QString::fromLatin1(code)).has_value(); };
  if (offers("zh-Hans")) entries.push_back(QStringLiteral("中文"));
  if (offers("en")) entries.push_back(QStringLiteral("English"));
  if (offers("ja")) entries.push_back(QStringLiteral("日本語"));
  return entries;
}

QStringList TranslationPageTexts::targetLanguageEntries(const TranslationModelCapabilities& capabilities,
                                                        const std::optional<QString>& sourceCode) {
  QStringList entries;
  for (const TranslationLanguageOption& option : capabilities.targetsFor(sourceCode)) entries.push_back(option.label);
  return entries;
}

bool TranslationPageTexts::canSwap(const TranslationState& state) {
  return state.sourceLanguage != state.targetLanguage && state.targetLanguage != QString::fromUtf8(kTranslationAutoTarget);
}

}  // namespace app
