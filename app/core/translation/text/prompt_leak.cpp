#include "app/core/translation/text/prompt_leak.h"

#include <QRegularExpression>
#include <QStringList>

#include "common/js_regex.h"

namespace app {

namespace {

using common::JsRegexFlag;

const QRegularExpression& echoedLabelPattern() {
  static const QRegularExpression pattern = [] {
    const QStringList labels = QString::fromUtf8(
                                   "Chinese (Simplified)|Chinese (Traditional)|Chinese|English|Japanese|Korean|French|"
                                   "Arabic|Thai|Malay|Portuguese|中文|简体中文|繁體中文|日本語|한국어|Français|العربية|"
                                   "ไทย|Melayu|Português|英文|日文|韩文")
                                   .split(QLatin1Char('|'));
    QStringList escaped;
    for (const QString& label : labels) escaped << QRegularExpression::escape(label);
    return common::jsRegex(QStringLiteral("^[ \\t]*(?:") + escaped.join(QLatin1Char('|')) +
                               QStringLiteral(")[ \\t]*[:：]"),
                           JsRegexFlag::IgnoreCase | JsRegexFlag::Multiline);
  }();
  return pattern;
}

}  // namespace

bool containsPromptLeakSignal(const QString& text) {
  static const QRegularExpression chatMarkers = common::jsRegex(
      QStringLiteral("<start_of_turn>|<end_of_turn>|<bos>|<eos>|\\[/?INST\\]|</s>|<<SYS>>|<</SYS>>|<\\|eot_id\\|>|"
                     "<\\|im_end\\|>|<\\|end_of_text\\|>"),
      JsRegexFlag::IgnoreCase);
  static const QRegularExpression productionPrompt = common::jsRegex(
      QString::fromUtf8("^\\s*(?:quality constraints\\s*[:：]|previous context\\b|current segment\\s*[:：]|"
                        "translate only the current segment\\b|keep the original meaning\\b|you are a professional\\b|"
                        "note that you should only output the translated result\\b|produce only the\\b|"
                        "translate the following text into\\b|翻译要求（仅作为指令|【背景信息】|【待翻译文本】|"
                        "请结合背景信息将以下文本翻译|【?\\s*background information\\b|上一段原文末尾（仅供理解|"
                        "上一段译文末尾（仅供保持一致)"),
      JsRegexFlag::IgnoreCase);
  static const QRegularExpression instruction =
      common::jsRegex(QStringLiteral("translate\\s+this\\s+from"), JsRegexFlag::IgnoreCase);

  if (chatMarkers.match(text).hasMatch()) return true;
  if (productionPrompt.match(text).hasMatch()) return true;
  if (const auto match = instruction.match(text); match.hasMatch()) {
    const QStringView after = QStringView(text).mid(match.capturedEnd());
    if (after.contains(QLatin1Char(':')) || after.contains(QChar(0xFF1A))) return true;
  }
  return echoedLabelPattern().match(text).hasMatch();
}

std::optional<QString> promptVariantForRequest(bool diagnosticOnly, const QVariant& value) {
  if (!diagnosticOnly || value.typeId() != QMetaType::QString) return std::nullopt;
  const QString trimmed = value.toString().trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace app
