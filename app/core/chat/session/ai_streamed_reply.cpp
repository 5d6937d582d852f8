#include "app/core/chat/session/ai_streamed_reply.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace app {
namespace {

// The reply shown while it streams is redrawn at most this often: a flood of deltas must not
// redraw a growing message once per delta.
constexpr std::chrono::milliseconds kProgressInterval{50};
// Each update hands on the whole text, which the next delta then copies (the view holds it) and
// the view reads again: past this length the interval grows with the text, so that a flood of
// megabytes spends no more of the window's loop on whole copies than a short reply does.
constexpr qsizetype kUnitsPerInterval = 1 << 20;

std::chrono::milliseconds progressInterval(qsizetype units) {
  return kProgressInterval * std::max<qsizetype>(1, units / kUnitsPerInterval);
}

std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QCoro::Task<ai::AiGatewayResponse> sendStreamingResponse(ai::AiChatGateway& gateway, ai::AiGatewayRequest request,
                                                         common::CancelToken cancel, AiStreamProgress progress) {
  QString content;
  QString reasoning;
  std::optional<ai::AiGatewayStreamEvent> done;
  // The latest text is shown when the interval ends; deltas in between only mark it as due.
  QTimer due;
  due.setSingleShot(true);
  due.setInterval(kProgressInterval);
  bool shownLatest = true;
  const auto show = [&] {
    shownLatest = true;
    progress(content, nonEmpty(reasoning), reasoning.isEmpty() ? 0 : 1);
  };
  QObject::connect(&due, &QTimer::timeout, [&] {
    if (!shownLatest) show();
  });
  std::exception_ptr failure;
  try {
    // Dropping the generator on any way out cancels the subscription before the error passes on.
    auto events = gateway.stream(std::move(request), cancel);
    auto it = co_await events.begin();
    while (it != events.end()) {
      const ai::AiGatewayStreamEvent event = *it;
      content += event.contentDelta;
      reasoning += event.reasoningDelta;
      if (!event.contentDelta.isEmpty() || !event.reasoningDelta.isEmpty()) shownLatest = false;
      if (event.done) {
        done = event;
        break;
      }
      if (!shownLatest && !due.isActive()) {
        show();
        due.start(progressInterval(content.size()));
      }
      co_await ++it;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  due.stop();
  // The last deltas of a fast stream fall inside one interval: the whole text is shown before the
  // reply ends, and what arrived before a failure stays in the reply.
  if (!shownLatest) show();
  if (failure) std::rethrow_exception(failure);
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
