#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "common/cancel_token.h"

namespace app {

// What a reply shows while it streams: the text and reasoning so far.
using AiStreamProgress = std::function<void(const QString& content, const std::optional<QString>& reasoning, int thinkingCount)>;

// Reads the gateway's stream of deltas, reports the reply so far when a delta carries text (at most
// once per 50 ms, the latest text also before a failure passes on), and returns one response built
// from everything received. A stream that ends without its
// done event fails with emptyResponse; any failure of the stream passes on.
QCoro::Task<ai::AiGatewayResponse> sendStreamingResponse(ai::AiChatGateway& gateway, ai::AiGatewayRequest request,
                                                         common::CancelToken cancel, AiStreamProgress progress);

}  // namespace app
