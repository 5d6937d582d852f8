#include "app/core/chat/session/ai_streamed_reply.h"

namespace app {
namespace {

std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QCoro::Task<ai::AiGatewayResponse> sendStreamingResponse(ai::AiChatGateway& gateway, ai::AiGatewayRequest request,
                                                         common::CancelToken cancel, AiStreamProgress progress) {
  QString content;
  QString reasoning;
  std::optional<ai::AiGatewayStreamEvent> done;
  // Dropping the generator on any way out cancels the subscription before the error passes on.
  auto events = gateway.stream(std::move(request), cancel);
  auto it = co_await events.begin();
  while (it != events.end()) {
    const ai::AiGatewayStreamEvent event = *it;
    content += event.contentDelta;
    reasoning += event.reasoningDelta;
    if (event.done) {
      done = event;
      break;
    }
    if (!event.contentDelta.isEmpty() || !event.reasoningDelta.isEmpty()) {
      progress(content, nonEmpty(reasoning), reasoning.isEmpty() ? 0 : 1);
    }
    co_await ++it;
  }
  if (!done) {
    throw ai::AiGatewayFailure(ai::AiFailureCode::emptyResponse, QStringLiteral("AI 供应商返回了空响应"), true);
  }
  ai::AiGatewayResponse response;
  response.content = content;
  response.reasoning = nonEmpty(reasoning);
  response.thinkingCount = reasoning.isEmpty() ? 0 : 1;
  response.elapsedMs = done->elapsedMs;
  response.promptTokens = done->promptTokens;
  response.completionTokens = done->completionTokens;
  co_return response;
}

}  // namespace app
