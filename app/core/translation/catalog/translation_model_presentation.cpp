#include "app/core/translation/catalog/translation_model_presentation.h"

#include <array>

#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_definition.h"

namespace app {

namespace {

struct Row {
  const char* modelId;
  const char* cardCode;
  const char* title;
  const char* description;
  const char* scenario;
};

constexpr std::array<Row, 5> kRows{{
    {"translation/core/small100-int8", "QV-T01", "常规翻译 · 极速版", "常用语种快速响应，适合短句和 OCR 即时翻译",
     "短句翻译、OCR 即时翻译、快速预览"},
    {"translation/hy-mt2-1.8b-q4", "QV-T02", "常规翻译 · 平衡版", "速度与质量平衡，适合大多数日常翻译",
     "日常文本、常规翻译"},
    {"translation/translategemma-4b-q4-k-m", "QV-T03", "常规翻译 · 扩展语种版",
     "支持更广泛语言范围，适合多语言日常翻译", "多语言日常翻译、跨语种内容处理"},
    {"translation/hy-mt2-7b-q4", "QV-T04", "专业翻译 · 高质量版", "质量优先，适合复杂内容和长文本",
     "工作文档、专业材料、长文本翻译"},
    {"translation/translategemma-12b-q4-k-m", "QV-T05", "专业翻译 · 扩展语种版", "高质量并支持更多语言",
     "专业多语言场景、跨语种长文档"},
}};

QString lineFor(const TranslationModelSpec& spec, const char* unit) {
  const QString size = spec.subtitle().section(QStringLiteral(" · "), 0, 0);
  return TranslationModelPresentation::forModelId(spec.modelId()).cardCode + QStringLiteral(" · V1 · ") + size +
         QStringLiteral(" · ") + QString::number(spec.capabilities().languages().size()) + QString::fromUtf8(unit);
}

}  // namespace

TranslationModelPresentation TranslationModelPresentation::forModelId(const QString& modelId) {
  for (const Row& row : kRows) {
    if (modelId == QLatin1String(row.modelId))
      return {QString::fromLatin1(row.cardCode), QString::fromUtf8(row.title), QString::fromUtf8(row.description),
              QString::fromUtf8(row.scenario)};
  }
  return {QStringLiteral("QV-T00"), QStringLiteral("翻译模型"), QStringLiteral("本地离线翻译模型"),
          QStringLiteral("常规翻译场景")};
}

QString TranslationModelPresentation::metaFor(const TranslationModelSpec& spec) { return lineFor(spec, " 种语言"); }

QString TranslationModelPresentation::parameterFor(const TranslationModelSpec& spec) {
  return lineFor(spec, " 个语言项");
}

}  // namespace app
