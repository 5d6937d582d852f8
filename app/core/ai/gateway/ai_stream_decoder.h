#pragma once

#include <optional>
#include <string_view>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "common/coded_failure.h"

namespace app::ai {

// A payload that is not JSON.
class AiStreamFormatError : public common::CodedFailure {
 public:
  explicit AiStreamFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AI_STREAM_FORMAT"), text) {}
};

// Turns the payloads of a streamed chat completion into events and keeps what the final event
// needs: whether the end was marked, whether content arrived, the last token counts.
class AiChatCompletionsStreamDecoder {
 public:
  // The event to hand on, if any. Throws AiGatewayFailure for an "error" object and
  // AiStreamFormatError for a payload that is not JSON.
  std::optional<AiGatewayStreamEvent> process(std::string_view payload);

  bool endMarked() const { return endMarked_; }
  bool contentReceived() const { return contentReceived_; }
  const std::optional<std::int64_t>& promptTokens() const { return promptTokens_; }
  const std::optional<std::int64_t>& completionTokens() const { return completionTokens_; }

 private:
  bool endMarked_ = false;
  bool contentReceived_ = false;
  std::optional<std::int64_t> promptTokens_;
  std::optional<std::int64_t> completionTokens_;
};

}  // namespace app::ai
