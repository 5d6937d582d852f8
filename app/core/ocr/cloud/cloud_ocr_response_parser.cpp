#include "app/core/ocr/cloud/cloud_ocr_response_parser.h"

#include <QRegularExpression>

#include "app/core/ocr/cloud/cloud_ocr_gateways.h"
#include "common/json.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void invalid() {
  throw CloudOcrFailure(CloudOcrFailureCode::invalidResponse, QStringLiteral("云端 OCR 返回格式不符合约定，请重试"));
}

}  // namespace

CloudOcrParsedResponse CloudOcrResponseParser::parse(const QString& content) {
  QString text = content.trimmed();
  if (text.isEmpty()) throw CloudOcrFailure(CloudOcrFailureCode::emptyResponse, QStringLiteral("云端 OCR 返回了空响应"));
  static const QRegularExpression fence(QStringLiteral("^```(?:json)?\\s*([\\s\\S]*?)\\s*```$"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch match = fence.match(text); match.hasMatch()) text = match.captured(1).trimmed();
  const std::optional<Json> value = common::parseJson(text.toStdString());
  if (!value || !value->is_object()) invalid();
  const auto textValue = value->find("text");
  const auto hint = value->find("languageHint");
  const auto warnings = value->find("warnings");
  if (textValue == value->end() || !textValue->is_string() || hint == value->end() || !hint->is_string() ||
      warnings == value->end() || !warnings->is_array())
    invalid();
  CloudOcrParsedResponse parsed;
  for (const Json& warning : *warnings) {
    if (!warning.is_string()) invalid();
    const QString trimmed = QString::fromStdString(warning.get<std::string>()).trimmed();
    if (!trimmed.isEmpty()) parsed.warnings << trimmed;
  }
  parsed.text = QString::fromStdString(textValue->get<std::string>())
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                    .trimmed();
  parsed.languageHint = QString::fromStdString(hint->get<std::string>()).trimmed();
  return parsed;
}

}  // namespace app
