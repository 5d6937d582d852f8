#pragma once

#include <QString>

#include <exception>
#include <functional>

#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_call.h"
#include "platform/engine/method_result_awaiter.h"

namespace platform {

// The answer to one incoming call; copyable, answers once (later calls are ignored). When every
// copy is dropped unanswered, the caller gets "not implemented".
class MethodReply {
 public:
  explicit MethodReply(BinaryReply reply) : reply_(std::move(reply)) {}

  void success(const common::Json& value = nullptr) const;
  void error(const QString& code, const QString& message = {}, const common::Json& details = nullptr) const;
  void notImplemented() const;
  void send(const MethodResult& result) const;
  bool answered() const { return reply_.answered(); }

 private:
  void failToEncode(const std::exception& e) const;

  BinaryReply reply_;
};

// Named method calls over one side of an engine's messenger, with the standard method codec.
// Replies arrive asynchronously through the event loop. A handler that throws answers the call
// with an error instead of letting the exception reach the loop: a common::JsonTypeError (an
// argument of the wrong type, such as 3.0 where an integer is wanted) gives "INVALID_ARGUMENT",
// any other exception "HANDLER_FAILED"; both carry the exception's text as message.
class MethodChannel {
 public:
  // The call is the handler's own: its arguments may be moved on rather than copied.
  using Handler = std::function<void(MethodCall call, MethodReply reply)>;
  // The result is the callback's own: a reply of megabytes is moved on, not copied.
  using ResultCallback = std::function<void(MethodResult result)>;

  MethodChannel(BinaryMessenger& messenger, QString name);
  ~MethodChannel();  // removes the handler this channel set

  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const QString& name() const { return name_; }

  // A null handler removes it; calls then get "not implemented".
  void setMethodCallHandler(Handler handler);

  // Sends a call; onReply (optional) gets the result. Throws CodecError when the arguments have
  // no channel form.
  void invokeMethod(const QString& method, const common::Json& arguments = nullptr, ResultCallback onReply = {});
  // The same for coroutines: co_await channel.call(...) gives the MethodResult, or the error
  // "ENGINE_GONE" when the engine went before the reply came.
  MethodResultAwaiter call(const QString& method, common::Json arguments = nullptr) {
    return MethodResultAwaiter(
        [this, method, arguments = std::move(arguments)](ResultCallback done) { invokeMethod(method, arguments, std::move(done)); },
        MethodResult::error(QStringLiteral("ENGINE_GONE"),
                            QStringLiteral("the engine of channel %1 went before %2 was answered").arg(name_, method)));
  }

  // Runs a handler on one decoded call, turning exceptions into error replies. Shared with the
  // multi-window facility, whose per-window handler follows the same rules.
  static void dispatch(const Handler& handler, const QByteArray& message, BinaryReply reply);

 private:
  QPointer<BinaryMessenger> messenger_;
  QString name_;
  bool handlerSet_ = false;
};

}  // namespace platform
