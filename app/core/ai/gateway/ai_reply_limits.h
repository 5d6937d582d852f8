#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_sse_parser.h"

namespace app::ai {

// Bounds on what one reply may bring; no chat answer comes near them, a hostile provider does.
struct AiReplyLimits {
  qsizetype bodyBytes = 32 << 20;      // a send's body, or all bytes of a stream
  qsizetype textUnits = 4 << 20;       // streamed content and reasoning together, UTF-16 units
  std::size_t toolCalls = 64;          // tool calls in one reply
  int streamDeadlineFactor = 10;       // a stream ends within this many provider time-outs
  AiSseParser::Limits sse;             // one line and one event of a stream
};

// A reply that outgrew a bound; what arrived before stays with the caller.
AiGatewayFailure replyTooLarge(const AiReplyLimits& limits, bool streamed);
AiGatewayFailure tooManyToolCalls(std::size_t count, const AiReplyLimits& limits);
// A decoded value nested deeper than the JSON reader follows.
AiGatewayFailure nestedTooDeep(const QString& detail);

// A reply body that is not what its format promised: the message, the redacted start of the body.
AiGatewayFailure replyFormatFailure(const QString& message, const QByteArray& body);
// A web page where the event stream or the JSON reply should be.
bool isHtmlReply(const std::optional<QString>& contentType, const QByteArray& firstBytes);
AiGatewayFailure htmlReply(const QByteArray& body);
// A server-sent event stream where one JSON reply was asked for: by its type, or by a body that
// opens with an event field.
bool isEventStreamReply(const std::optional<QString>& contentType, const QByteArray& firstBytes);

// Seconds a Retry-After header asks for (a number of seconds or an HTTP date); none when it says
// neither.
std::optional<qint64> retryAfterSeconds(const std::optional<QString>& header);

}  // namespace app::ai
