#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/core/ai/gateway/ai_tool_wire.h"
#include "app/core/ai/gateway/ai_provider_target.h"
#include "app/core/foundation/values/tool_input.h"

namespace app::ai {

class AiImagePartCache;

enum class AiGatewayUseCase { chat, ocr, translation };
enum class AiThinkingMode { disabled, enabled, adaptive };

struct AiGatewayMessage {
  QString role;  // "user", "assistant", "tool" or "system"
  QString content;
  std::optional<QString> reasoning;
  std::vector<ToolInput> attachments;
  std::optional<QString> toolUseId;
  std::optional<QString> toolName;  // dotted internal name
  std::vector<AiAgentToolCall> toolCalls;
};

// One provider-neutral call.
struct AiGatewayRequest {
  AiProviderTarget provider;
  AiModelTarget model;
  std::vector<AiGatewayMessage> messages;  // oldest first, without the system prompt
  QString systemPrompt;
  std::vector<AiToolWireDefinition> tools;
  AiGatewayUseCase useCase = AiGatewayUseCase::chat;
  std::optional<int> maxOutputTokens;
  AiThinkingMode thinkingMode = AiThinkingMode::disabled;
  // Encoded images kept across the requests of one conversation (none: every request reads them).
  std::shared_ptr<AiImagePartCache> imageCache;
};

struct AiGatewayResponse {
  QString content;
  std::optional<QString> reasoning;
  int thinkingCount = 0;
  std::int64_t elapsedMs = 0;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
  std::vector<AiAgentToolCall> toolCalls;

  AiGatewayResponse copyWith(std::vector<AiAgentToolCall> calls) const {
    AiGatewayResponse copy = *this;
    copy.toolCalls = std::move(calls);
    return copy;
  }
};

struct AiGatewayStreamEvent {
  QString contentDelta;
  QString reasoningDelta;
  bool done = false;
  std::int64_t elapsedMs = 0;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
};

// Image attachments are those whose kind is not text.
inline bool isImageAttachment(const ToolInput& input) { return input.kind != ToolInputKind::text; }

}  // namespace app::ai
