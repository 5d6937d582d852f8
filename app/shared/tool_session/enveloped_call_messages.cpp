#include "app/shared/tool_session/enveloped_call_messages.h"

#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

using common::Json;

QCoro::Task<Json> sendEnvelopedMessage(const EnvelopedCall& call, DesktopWindowKind kind, MessageName method, Json payload,
                                       QString requestId) {
  ToolWindowMessage message;
  message.requestId = std::move(requestId);
  message.kind = kind;
  message.method = method.toQString();
  message.payload = std::move(payload);
  Json envelope = ToolWindowMessageCodec::encode(message);
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<Json> calling = call(message.method, std::move(envelope));
  Json reply = co_await std::move(calling);
  co_return reply;
}

MessageLine envelopedLine(EnvelopedCall call, DesktopWindowKind kind) {
  return MessageLine([call = std::move(call), kind](MessageName method, QString requestId, Json payload) {
    return sendEnvelopedMessage(call, kind, method, std::move(payload), std::move(requestId));
  });
}

}  // namespace app
