#include "app/core/ai/gateway/testing/gateway_test_support.h"

#include "common/wait_for_task.h"

namespace app::ai::testing {

AiGatewayRequest chatRequest(const QString& baseUrl, ConfiguredAiApiFormat format, const QString& providerId) {
  AiGatewayRequest request;
  request.provider.id = providerId;
  request.provider.name = QStringLiteral("Local");
  request.provider.baseUrl = baseUrl;
  request.provider.apiFormat = format;
  request.provider.timeoutSeconds = 20;
  request.model.id = QStringLiteral("tiny");
  request.model.maxOutputTokens = 8;
  request.systemPrompt = QStringLiteral("s");
  AiGatewayMessage message;
  message.role = QStringLiteral("user");
  message.content = QStringLiteral("hi");
  request.messages.push_back(message);
  return request;
}

namespace {

QCoro::Task<StreamOutcome> drain(AiChatGateway& gateway, AiGatewayRequest request, common::CancelToken cancel) {
  StreamOutcome outcome;
  try {
    auto generator = gateway.stream(std::move(request), std::move(cancel));
    auto it = co_await generator.begin();
    while (it != generator.end()) {
      outcome.events.push_back(*it);
      co_await ++it;
    }
  } catch (const AiGatewayFailure& failure) {
    outcome.failure = failure;
  }
  co_return outcome;
}

}  // namespace

tolvane::test::HttpReply repeatingReply(QByteArray unit, std::int64_t size, const QByteArray& contentType) {
  tolvane::test::HttpReply reply;
  reply.headers = {{"Content-Type", contentType}};
  reply.generatedSize = size;
  reply.generate = [unit](std::int64_t offset, std::int64_t length) {
    QByteArray out;
    out.reserve(length);
    for (std::int64_t at = offset; at < offset + length; ++at) out.append(unit[static_cast<qsizetype>(at % unit.size())]);
    return out;
  };
  return reply;
}

tolvane::test::HttpReply floodingStream() {
  return repeatingReply("data: {\"choices\":[{\"delta\":{\"content\":\"flood \"}}]}\n\n", std::int64_t{1} << 32,
                        "text/event-stream");
}

StreamOutcome drainStream(AiChatGateway& gateway, AiGatewayRequest request, common::CancelToken cancel) {
  return common::waitForTask(drain(gateway, std::move(request), std::move(cancel)));
}

}  // namespace app::ai::testing
