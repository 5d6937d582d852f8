#include "app/core/ocr/local/ocr_model_catalog.h"

#include <utility>

namespace app {

namespace {

struct ChoiceRow {
  OcrModelChoice choice;
  const char* selectionId;
  const char* pipelineId;
  const char* displayName;
};

constexpr ChoiceRow kChoices[] = {
    {OcrModelChoice::standard, "standard", "ocr/ppocrv6-small", "标准识别"},
    {OcrModelChoice::chineseEnhanced, "chinese-enhanced", "ocr/ppocrv5-server", "中文增强"},
    {OcrModelChoice::highAccuracy, "high-accuracy", "ocr/ppocrv6-medium", "高精识别"},
};

const ChoiceRow& row(OcrModelChoice choice) {
  for (const auto& r : kChoices)
    if (r.choice == choice) return r;
  return kChoices[0];
}

const std::pair<const char*, const char*> kFailureMessages[] = {
    {"ocrTimedOut", "当前选区识别超时，请重试。"},
    {"inferenceUnavailable", "识别服务暂不可用，请重试。"},
    {"inferenceSessionLost", "OCR 模型会话已失效，请重新识别。"},
    {"modelLoadFailed", "OCR 模型加载失败，请在模型管理中校验或重新下载。"},
    {"modelContractMismatch", "OCR 模型与当前版本不匹配，请在模型管理中重新下载该模型。"},
    {"inferenceFailed", "OCR 识别失败，请重试。"},
    {"failed", "OCR 识别失败，请重试。"},
};

}  // namespace

QString selectionId(OcrModelChoice choice) { return QString::fromUtf8(row(choice).selectionId); }
QString pipelineId(OcrModelChoice choice) { return QString::fromUtf8(row(choice).pipelineId); }
QString displayName(OcrModelChoice choice) { return QString::fromUtf8(row(choice).displayName); }

std::optional<OcrModelChoice> OcrModelChoices::fromSelectionId(const QString& id) {
  for (const auto& r : kChoices)
    if (id == QLatin1String(r.selectionId)) return r.choice;
  return std::nullopt;
}

std::optional<OcrModelChoice> OcrModelChoices::fromPipelineId(const QString& id) {
  for (const auto& r : kChoices)
    if (id == QLatin1String(r.pipelineId)) return r.choice;
  return std::nullopt;
}

OcrModelChoice OcrModelChoices::migrate(const std::optional<QString>& stored) {
  if (!stored) return OcrModelChoice::standard;
  if (*stored == QLatin1String("chinese-enhanced")) return OcrModelChoice::chineseEnhanced;
  if (*stored == QLatin1String("high-accuracy") || *stored == QLatin1String("rapidocr-server"))
    return OcrModelChoice::highAccuracy;
  return OcrModelChoice::standard;
}

const std::vector<OcrModelChoice>& OcrModelCatalog::choices() {
  static const std::vector<OcrModelChoice> all{OcrModelChoice::standard, OcrModelChoice::chineseEnhanced,
                                               OcrModelChoice::highAccuracy};
  return all;
}

QString OcrModelCatalog::pipelineIdFor(const QString& selection) {
  return pipelineId(OcrModelChoices::fromSelectionId(selection).value_or(OcrModelChoice::standard));
}

QString OcrModelCatalog::selectionIdFor(const QString& pipeline) {
  return selectionId(OcrModelChoices::fromPipelineId(pipeline).value_or(OcrModelChoice::standard));
}

QString ocrFailureMessageForCode(const QString& code) {
  for (const auto& [key, message] : kFailureMessages)
    if (code == QLatin1String(key)) return QString::fromUtf8(message);
  return ocrFailureMessageForCode(QStringLiteral("failed"));
}

QString sanitizeOcrFailureMessage(const std::optional<QString>& message) {
  if (message)
    for (const auto& [key, text] : kFailureMessages)
      if (*message == QString::fromUtf8(text)) return *message;
  return ocrFailureMessageForCode(QStringLiteral("failed"));
}

const std::vector<std::pair<QString, QString>>& OcrLanguageCatalog::options() {
  static const std::vector<std::pair<QString, QString>> all{{QStringLiteral("zh-Hans"), QStringLiteral("中文")},
                                                            {QStringLiteral("en"), QStringLiteral("English")},
                                                            {QStringLiteral("ja"), QStringLiteral("日本語")}};
  return all;
}

std::optional<QString> OcrLanguageCatalog::codeForLabel(const QString& label) {
  const QString text = label.trimmed();
  for (const auto& [code, name] : options())
    if (name == text || code == text) return code;
  return std::nullopt;
}

}  // namespace app
