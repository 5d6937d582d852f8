#include "app/core/ai/gateway/ai_reply_wire.h"

#include <QStringList>

#include <cmath>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/ai/gateway/ai_reply_limits.h"
#include "common/expected.h"
#include "common/json_fields.h"
#include "common/utf8_validation.h"

namespace app::ai {

using common::Json;

QString replyText(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  return QString::fromStdString(common::writeJson(*value));
}

QString textContent(const Json* value) {
  if (!value) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (!value->is_array()) return {};
  QStringList parts;
  for (const Json& element : *value) {
    if (!element.is_object()) continue;
    const QString text = replyText(common::memberOf(element, "text")).trimmed();
    if (!text.isEmpty()) parts << text;
  }
  return parts.join(QStringLiteral("\n\n"));
}

std::optional<std::int64_t> nullableInt(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  bool ok = false;
  const qlonglong parsed = replyText(value).trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return parsed;
}

std::optional<QString> joinReasoning(const std::vector<QString>& parts, bool distinct) {
  QStringList kept;
  for (const QString& part : parts)
    if (!distinct || !kept.contains(part)) kept << part;
  const QString joined = kept.join(QStringLiteral("\n\n")).trimmed();
  if (joined.isEmpty()) return std::nullopt;
  return joined;
}

QString errorReplyText(const Json& body) {
  if (body.is_string()) return QString::fromStdString(body.get<std::string>());
  if (body.is_null()) return {};
  return QString::fromStdString(body.dump(2));
}

common::Json replyObjectOf(const QByteArray& body, const std::optional<QString>& contentType) {
  const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
  if (isHtmlReply(contentType, body)) throw htmlReply(body);
  if (!common::isValidUtf8(bytes))
    throw replyFormatFailure(QStringLiteral("AI 供应商返回的内容不是有效的 UTF-8 文本"), body);
  if (isEventStreamReply(contentType, body))
    throw replyFormatFailure(
        QStringLiteral("AI 接口返回了流式事件（event stream）而不是 JSON，请检查接口地址，或关闭供应商端强制开启的流式输出"), body);
  const bool json = contentType && contentType->toLower().contains(QLatin1String("json"));
  if (json) {
    common::Expected<common::Json> parsed = common::parseJsonOrError(bytes);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    if (!parsed && parsed.error().code == QLatin1String("jsonTooDeep")) throw nestedTooDeep(parsed.error().message);
  }
  AiGatewayFailure::Details details;
  if (!body.trimmed().isEmpty()) {
    details.providerResponseBody = providerBodyForFailure(QString::fromUtf8(body.left(64 << 10)));
    details.category = QStringLiteral("responseFormat");
  }
  throw AiGatewayFailure(AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true, std::move(details));
}

}  // namespace app::ai
