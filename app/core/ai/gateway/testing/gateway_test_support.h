#pragma once

#include <QString>

#include <deque>
#include <map>
#include <optional>

#include <qcoro/qcoroasyncgenerator.h>

#include "app/core/ai/gateway/ai_api_key_source.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "tests/support/http/loopback_http_server.h"

namespace app::ai::testing {

// Keys held in memory: the provider catalog's credential store is not part of the gateway.
class MemoryKeys : public AiApiKeySource {
 public:
  std::map<QString, QString> keys;
  int reads = 0;
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override {
    ++reads;
    const auto it = keys.find(providerId);
    co_return it == keys.end() ? std::nullopt : std::optional<QString>(it->second);
  }
};

// A chat request of one user message to a provider at `baseUrl`.
AiGatewayRequest chatRequest(const QString& baseUrl, ConfiguredAiApiFormat format, const QString& providerId = "deepseek-local");

struct StreamOutcome {
  // Never moved all at once as it grows: a flood's hundreds of thousands of events would hold the
  // loop that the benches measure.
  std::deque<AiGatewayStreamEvent> events;
  std::optional<AiGatewayFailure> failure;
};
// Runs a stream to its end and keeps what it gave.
StreamOutcome drainStream(AiChatGateway& gateway, AiGatewayRequest request, common::CancelToken cancel = {});

// A reply of `size` bytes of `unit` repeated, made as the socket drains: a provider that writes
// without pause, never all in memory.
tolvane::test::HttpReply repeatingReply(QByteArray unit, std::int64_t size, const QByteArray& contentType);
// The endless stream of content events a flooding provider writes.
tolvane::test::HttpReply floodingStream();

}  // namespace app::ai::testing
