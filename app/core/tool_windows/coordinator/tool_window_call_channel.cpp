#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"

#include "app/core/foundation/channel/channel_error.h"

namespace app {

using common::Json;

Json replyValue(platform::MethodResult result, const QString& window, const QString& method) {
  if (result.isSuccess()) return std::move(result).value();
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
  throw ChannelError::missingHandler(QStringLiteral("window ") + window, method);
}

namespace {

QCoro::Task<void> answerWhenDone(QCoro::Task<Json> answer, platform::MethodReply reply) {
  try {
    Json value = co_await std::move(answer);
    reply.success(value);
  } catch (const ChannelError& e) {
    reply.error(e.code(), e.message(), e.details());
  } catch (const common::JsonTypeError& e) {
    reply.error(QStringLiteral("INVALID_ARGUMENT"), QString::fromUtf8(e.what()));
  } catch (const nlohmann::json::exception& e) {
    reply.error(QStringLiteral("INVALID_ARGUMENT"), QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    reply.error(QStringLiteral("HANDLER_FAILED"), QString::fromUtf8(e.what()));
  } catch (...) {
    reply.error(QStringLiteral("HANDLER_FAILED"), QStringLiteral("unknown failure"));
  }
}

}  // namespace

void answerCall(QCoro::Task<Json> answer, platform::MethodReply reply) { answerWhenDone(std::move(answer), std::move(reply)); }

}  // namespace app
