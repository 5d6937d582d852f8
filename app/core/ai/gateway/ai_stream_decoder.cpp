#include "app/core/ai/gateway/ai_stream_decoder.h"

#include <QString>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_reply_wire.h"
#include "common/expected.h"
#include "common/json_fields.h"

namespace app::ai {

using common::Json;

namespace {

// Trims what QString::trimmed() trims of ASCII; "[DONE]" is ASCII, so that decides the test.
std::string_view trimmedAscii(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<AiGatewayStreamEvent> AiChatCompletionsStreamDecoder::process(std::string_view payload) {
  if (trimmedAscii(payload) == "[DONE]") {
    endMarked_ = true;
    return std::nullopt;
  }
  const auto parsed = common::parseJsonOrError(payload);
  if (!parsed) throw AiStreamFormatError("a stream payload is not JSON: " + parsed.error().message.toStdString());
  if (!parsed->is_object()) return std::nullopt;
  const Json& chunk = *parsed;
  if (const Json* failure = common::memberOf(chunk, "error"); failure && !failure->is_null())
    throw AiGatewayFailure::fromResponse(400, errorReplyText(chunk));
  const Json* choices = common::memberOf(chunk, "choices");
  if (choices && choices->is_array())
    for (const Json& choice : *choices)
      if (const Json* finish = common::memberOf(choice, "finish_reason"); finish && !finish->is_null()) endMarked_ = true;

  const Json* first = choices && choices->is_array() && !choices->empty() && choices->front().is_object() ? &choices->front() : nullptr;
  const Json* delta = first ? common::memberOf(*first, "delta") : nullptr;
  if (delta && !delta->is_object()) delta = nullptr;
  const Json* usage = common::memberOf(chunk, "usage");
  if (usage && !usage->is_object()) usage = nullptr;

  AiGatewayStreamEvent event;
  if (delta) {
    event.contentDelta = textContent(common::memberOf(*delta, "content"));
    event.reasoningDelta = replyText(common::memberOf(*delta, "reasoning_content"));
  }
  if (usage) {
    event.promptTokens = nullableInt(common::memberOf(*usage, "prompt_tokens"));
    event.completionTokens = nullableInt(common::memberOf(*usage, "completion_tokens"));
  }
  if (event.promptTokens) promptTokens_ = event.promptTokens;
  if (event.completionTokens) completionTokens_ = event.completionTokens;
  if (event.contentDelta.isEmpty() && event.reasoningDelta.isEmpty()) return std::nullopt;
  if (!event.contentDelta.isEmpty()) contentReceived_ = true;
  return event;
}

}  // namespace app::ai
