#pragma once

#include <functional>
#include <utility>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/messaging/message.h"
#include "common/json.h"

namespace app {

// A tool window's typed line to the main window: a declared message's request goes out encoded by
// its codec, in the envelope of one window kind, and its reply comes back decoded by it. A failed
// call throws as on the untyped line (a ChannelError with the main window's code).
class MessageLine {
 public:
  // The untyped line underneath: one payload in an envelope with this request id.
  using Post = std::function<QCoro::Task<common::Json>(MessageName method, QString requestId, common::Json payload)>;

  explicit MessageLine(Post post) : post_(std::move(post)) {}
  // Over a tool window's sender, as `kind`.
  MessageLine(MainWindowMessageSender send, QString kind)
      : post_([send = std::move(send), kind = std::move(kind)](MessageName method, QString requestId, common::Json payload) {
          return send(kind, method, std::move(requestId), std::move(payload));
        }) {}

  // Over a main-window invoke, as `kind`: the invoke makes each call's request id itself.
  MessageLine(MainWindowInvoke invoke, DesktopWindowKind kind)
      : post_([invoke = std::move(invoke), kind](MessageName method, QString, common::Json payload) {
          return invoke(kind, method, std::move(payload));
        }) {}

  // `requestId` goes in the envelope; a request that carries an id of its own keeps it in its payload.
  template <class Request, class Reply>
  QCoro::Task<Reply> send(const Message<Request, Reply>& message, Request request, QString requestId) const {
    return sendTyped(post_, message, std::move(request), std::move(requestId));
  }
  // For a line whose envelope needs no id of the caller's (an invoke line makes its own).
  template <class Request, class Reply>
  QCoro::Task<Reply> send(const Message<Request, Reply>& message, Request request) const {
    return sendTyped(post_, message, std::move(request), QString());
  }

 private:
  // Everything by value: the line may go before the reply comes.
  template <class Request, class Reply>
  static QCoro::Task<Reply> sendTyped(Post post, Message<Request, Reply> message, Request request, QString requestId) {
    common::Json payload = encodeHalf(message.request, std::move(request));
    // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<common::Json> calling = post(message.name, std::move(requestId), std::move(payload));
    common::Json reply = co_await std::move(calling);
    co_return decodeHalf(message.reply, std::move(reply));
  }

  Post post_;
};

}  // namespace app
