#include "app/core/translation/text/translation_failure.h"

#include <array>

namespace app {

namespace {

struct FailureRow {
  TranslationFailureKind kind;
  const char* className;
  const char* code;
  const char* message;
};

constexpr std::array<FailureRow, 18> kFamily{{
    {TranslationFailureKind::EmptyInput, "EmptyInputFailure", "emptyInput", "请输入原文"},
    {TranslationFailureKind::SameLanguage, "SameLanguageFailure", "sameLanguage", "源语言和目标语言相同，无法翻译"},
    {TranslationFailureKind::PackageMissing, "PackageMissingFailure", "packageMissing", "请先在设置中下载所选翻译模型"},
    {TranslationFailureKind::PackageCorrupt, "PackageCorruptFailure", "packageCorrupt", "翻译模型校验失败，请重新下载"},
    {TranslationFailureKind::UnsupportedPair, "UnsupportedPairFailure", "unsupportedPair", "当前翻译方向暂不支持"},
    {TranslationFailureKind::SourceLanguageRequired, "SourceLanguageRequiredFailure", "sourceLanguageRequired",
     "无法可靠识别源语言，请手动选择"},
    {TranslationFailureKind::ModelContractMismatch, "ModelContractMismatchFailure", "modelContractMismatch",
     "翻译模型版本不兼容，请重新下载"},
    {TranslationFailureKind::LightweightQuantUnsupported, "LightweightQuantUnsupportedFailure", "modelContractMismatch",
     "轻量版模型在本机无法正确翻译，请改用平衡版"},
    {TranslationFailureKind::ResourceBusy, "ResourceBusyFailure", "resourceBusy", "正在等待模型资源"},
    {TranslationFailureKind::OutOfMemory, "OutOfMemoryFailure", "outOfMemory", "可用内存不足，请切换常规翻译后重试"},
    {TranslationFailureKind::Cancelled, "CancelledFailure", "cancelled", "翻译已取消"},
    {TranslationFailureKind::TimedOut, "TimedOutFailure", "timedOut", "翻译超时，请缩短文本后重试"},
    {TranslationFailureKind::InferenceUnavailable, "InferenceUnavailableFailure", "inferenceUnavailable",
     "翻译服务暂不可用，请重试"},
    {TranslationFailureKind::GenerationFailed, "GenerationFailedFailure", "generationFailed", "翻译未生成结果，请重试"},
    {TranslationFailureKind::SourceTokenLimitExceeded, "SourceTokenLimitExceededFailure", "sourceTokenLimitExceeded",
     "单段原文超过轻量模型的输入上限，请缩短原文后重试。"},
    {TranslationFailureKind::ModelNotInteractive, "ModelNotInteractiveFailure", "modelNotInteractive",
     "当前模型仅支持实验性诊断，不能用于交互翻译"},
    {TranslationFailureKind::ModelQualityGateFailed, "ModelQualityGateFailedFailure", "modelQualityGateFailed",
     "当前模型尚未通过翻译质量门禁"},
    {TranslationFailureKind::DeadlineExceeded, "DeadlineExceededFailure", "deadlineExceeded",
     "翻译超时，首次加载模型可能较慢，请稍后重试"},
}};

const FailureRow& rowOf(TranslationFailureKind kind) { return kFamily[static_cast<std::size_t>(kind)]; }

QString describe(TranslationFailureKind kind, const std::optional<QString>& detail) {
  const FailureRow& row = rowOf(kind);
  QString text = QString::fromLatin1(row.className) + QStringLiteral("(code: ") + QString::fromLatin1(row.code);
  if (detail) text += QStringLiteral(", detail: ") + *detail;
  return text + QLatin1Char(')');
}

}  // namespace

TranslationFailure::TranslationFailure(TranslationFailureKind kind, std::optional<QString> detail)
    : TranslationFailure(kind, detail, QString::fromUtf8(rowOf(kind).message)) {}

TranslationFailure::TranslationFailure(TranslationFailureKind kind, std::optional<QString> detail, QString userMessage)
    : CodedFailure(describe(kind, detail).toStdString(), QString::fromLatin1(rowOf(kind).code), userMessage,
                   detail ? common::Json(detail->toStdString()) : common::Json()),
      kind_(kind) {}

TranslationFailure TranslationFailure::withUserMessage(TranslationFailureKind kind, QString userMessage) {
  return TranslationFailure(kind, std::nullopt, std::move(userMessage));
}

std::optional<QString> TranslationFailure::detail() const {
  if (!details().is_string()) return std::nullopt;
  return QString::fromStdString(details().get<std::string>());
}

QString TranslationFailure::className() const { return QString::fromLatin1(rowOf(kind_).className); }

QString TranslationFailure::toString() const { return QString::fromUtf8(what()); }

TranslationFailure TranslationFailure::fromCode(const std::optional<QString>& code) {
  if (code) {
    // The table order is the fromCode order; the light-quantisation row shares its code with the
    // contract mismatch row above it, so the mismatch always wins.
    for (const FailureRow& row : kFamily) {
      if (*code == QLatin1String(row.code)) return TranslationFailure(row.kind);
    }
  }
  return InferenceUnavailableFailure();
}

}  // namespace app
