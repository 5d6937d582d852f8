#include "platform/engine/method_channel.h"

#include <QTimer>

#include <exception>

#include "platform/engine/standard_method_codec.h"

namespace platform {

void MethodReply::success(const common::Json& value) const {
  if (reply_.answered()) return;
  // Encoded from the value itself: a reply of megabytes is not copied into a result first.
  try {
    reply_(StandardMethodCodec::encodeSuccessEnvelope(value));
  } catch (const std::exception& e) {
    failToEncode(e);
  }
}

void MethodReply::error(const QString& code, const QString& message, const common::Json& details) const {
  send(MethodResult::error(code, message, details));
}

void MethodReply::notImplemented() const { send(MethodResult::notImplemented()); }

void MethodReply::send(const MethodResult& result) const {
  if (reply_.answered()) return;
  try {
    reply_(StandardMethodCodec::encodeResult(result));
  } catch (const std::exception& e) {
    failToEncode(e);
  }
}

void MethodReply::failToEncode(const std::exception& e) const {
  reply_(StandardMethodCodec::encodeErrorEnvelope(
      {QStringLiteral("HANDLER_FAILED"), QStringLiteral("reply cannot be encoded: %1").arg(QString::fromUtf8(e.what())), nullptr}));
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name) : messenger_(&messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
  if (handlerSet_ && messenger_) messenger_->setMessageHandler(name_, nullptr);
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!messenger_) return;
  handlerSet_ = static_cast<bool>(handler);
  if (!handler) {
    messenger_->setMessageHandler(name_, nullptr);
    return;
  }
  messenger_->setMessageHandler(name_, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
    dispatch(handler, message, std::move(reply));
  });
}

void MethodChannel::dispatch(const Handler& handler, const QByteArray& message, BinaryReply reply) {
  auto call = StandardMethodCodec::decodeMethodCall(message);
  MethodReply answer(reply);
  if (!call) {
    answer.error(QStringLiteral("MALFORMED_CALL"), call.error().message);
    return;
  }
  const QString method = call->method;
  try {
    handler(std::move(*call), answer);
  } catch (const common::JsonTypeError& e) {
    answer.error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("%1: %2").arg(method, QString::fromUtf8(e.what())),
                 common::Json{{"key", e.key()}, {"expected", e.expected()}, {"found", e.found()}});
  } catch (const std::exception& e) {
    answer.error(QStringLiteral("HANDLER_FAILED"), QStringLiteral("%1: %2").arg(method, QString::fromUtf8(e.what())));
  }
}

void MethodChannel::invokeMethod(const QString& method, const common::Json& arguments, ResultCallback onReply) {
  if (!messenger_) {
    if (onReply)
      QTimer::singleShot(0, [onReply = std::move(onReply), name = name_] {
        onReply(MethodResult::error(QStringLiteral("ENGINE_GONE"), QStringLiteral("the engine of channel %1 is gone").arg(name)));
      });
    return;
  }
  QByteArray bytes = StandardMethodCodec::encodeMethodCall({method, arguments});
  BinaryReplyCallback decode;
  if (onReply)
    decode = [onReply = std::move(onReply)](const QByteArray& reply) { onReply(StandardMethodCodec::decodeEnvelope(reply)); };
  messenger_->send(name_, std::move(bytes), std::move(decode));
}

}  // namespace platform
