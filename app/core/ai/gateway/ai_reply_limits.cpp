#include "app/core/ai/gateway/ai_reply_limits.h"

#include <QDateTime>

#include <algorithm>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "common/json_depth.h"

namespace app::ai {
namespace {

QString megabytes(qsizetype bytes) { return QString::number(bytes >> 20) + QStringLiteral(" MB"); }

}  // namespace

AiGatewayFailure replyFormatFailure(const QString& message, const QByteArray& body) {
  AiGatewayFailure::Details details;
  details.providerResponseBody = providerBodyForFailure(QString::fromUtf8(body.left(64 << 10)));
  details.category = QStringLiteral("responseFormat");
  return AiGatewayFailure(AiFailureCode::providerUnavailable, message, false, std::move(details));
}

AiGatewayFailure replyTooLarge(const AiReplyLimits& limits, bool streamed) {
  AiGatewayFailure::Details details;
  details.category = QStringLiteral("tooLarge");
  const QString message =
      streamed ? QStringLiteral("AI 回复超过大小上限，已停止接收；已保留收到的内容")
               : QStringLiteral("AI 回复超过大小上限（%1），已停止读取；请缩短请求或换用其他模型").arg(megabytes(limits.bodyBytes));
  return AiGatewayFailure(AiFailureCode::providerUnavailable, message, false, std::move(details));
}

AiGatewayFailure tooManyToolCalls(std::size_t count, const AiReplyLimits& limits) {
  AiGatewayFailure::Details details;
  details.category = QStringLiteral("responseFormat");
  return AiGatewayFailure(AiFailureCode::providerUnavailable,
                          QStringLiteral("AI 一次请求了 %1 个工具调用，超过上限 %2，任务已停止，未执行任何工具")
                              .arg(count)
                              .arg(limits.toolCalls),
                          false, std::move(details));
}

AiGatewayFailure nestedTooDeep(const QString& detail) {
  return replyFormatFailure(QStringLiteral("AI 返回的 JSON 嵌套过深（超过 %1 层），已拒绝处理").arg(common::kMaxJsonDepth),
                            detail.toUtf8());
}

bool isHtmlReply(const std::optional<QString>& contentType, const QByteArray& firstBytes) {
  if (contentType && contentType->toLower().contains(QLatin1String("html"))) return true;
  const QByteArray start = firstBytes.left(256).trimmed().toLower();
  return start.startsWith("<!doctype html") || start.startsWith("<html");
}

bool isEventStreamReply(const std::optional<QString>& contentType, const QByteArray& firstBytes) {
  if (contentType && contentType->toLower().contains(QLatin1String("text/event-stream"))) return true;
  const QByteArray start = firstBytes.left(64).trimmed();
  for (const char* field : {"data:", "event:", "id:", "retry:"})
    if (start.startsWith(field)) return true;
  return false;
}

AiGatewayFailure htmlReply(const QByteArray& body) {
  return replyFormatFailure(QStringLiteral("AI 接口返回了网页（HTML）而不是 JSON，请检查接口地址是否指向 AI 接口"), body);
}

std::optional<qint64> retryAfterSeconds(const std::optional<QString>& header) {
  if (!header) return std::nullopt;
  const QString text = header->trimmed();
  bool number = false;
  const qint64 seconds = text.toLongLong(&number);
  if (number) return seconds >= 0 ? std::optional(seconds) : std::nullopt;
  const QDateTime at = QDateTime::fromString(text, Qt::RFC2822Date);
  if (!at.isValid()) return std::nullopt;
  return std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(at));
}

}  // namespace app::ai
