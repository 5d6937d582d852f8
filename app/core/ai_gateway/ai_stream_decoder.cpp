#include "app/core/ai_gateway/ai_stream_decoder.h"

#include <QString>

#include "app/core/ai_gateway/ai_gateway_failure.h"
#include "app/core/ai_gateway/ai_reply_fields.h"

namespace app::ai {

using common::Json;

std::optional<AiGatewayStreamEvent> AiChatCompletionsStreamDecoder::process(const std::string& payload) {
  if (QString::fromStdString(payload).trimmed() == QLatin1String("[DONE]")) {
    endMarked_ = true;
    return std::nullopt;
  }
  std::string error;
  const std::optional<Json> parsed = common::parseJson(payload, &error);
  if (!parsed) throw AiStreamFormatError("a stream payload is not JSON: " + error);
  if (!parsed->is_object()) return std::nullopt;
  const Json& chunk = *parsed;
  if (const Json* failure = replyMember(chunk, "error"); failure && !failure->is_null())
    throw AiGatewayFailure::fromResponse(400, chunk);
  const Json* choices = replyMember(chunk, "choices");
  if (choices && choices->is_array())
    for (const Json& choice : *choices)
      if (const Json* finish = replyMember(choice, "finish_reason"); finish && !finish->is_null()) endMarked_ = true;

  const Json* first = choices && choices->is_array() && !choices->empty() && choices->front().is_object() ? &choices->front() : nullptr;
  const Json* delta = first ? replyMember(*first, "delta") : nullptr;
  if (delta && !delta->is_object()) delta = nullptr;
  const Json* usage = replyMember(chunk, "usage");
  if (usage && !usage->is_object()) usage = nullptr;

  AiGatewayStreamEvent event;
  if (delta) {
    event.contentDelta = textContent(replyMember(*delta, "content"));
    event.reasoningDelta = replyText(replyMember(*delta, "reasoning_content"));
  }
  if (usage) {
    event.promptTokens = nullableInt(replyMember(*usage, "prompt_tokens"));
    event.completionTokens = nullableInt(replyMember(*usage, "completion_tokens"));
  }
  if (event.promptTokens) promptTokens_ = event.promptTokens;
  if (event.completionTokens) completionTokens_ = event.completionTokens;
  if (event.contentDelta.isEmpty() && event.reasoningDelta.isEmpty()) return std::nullopt;
  if (!event.contentDelta.isEmpty()) contentReceived_ = true;
  return event;
}

}  // namespace app::ai
