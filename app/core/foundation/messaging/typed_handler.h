#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message.h"
#include "app/core/foundation/messaging/registry_messages.h"

namespace app {

// What a typed handler of Message<Request, Reply> may be: it takes the request, the request and the
// call (where it needs the sender), or nothing for a NoPayload request; it gives Task<Reply>, or
// Task<void> for a NoReply reply.
template <class F, class Request>
concept TakesRequestAndCall = std::invocable<F&, Request, MessageContext>;
template <class F, class Request>
concept TakesRequest = !TakesRequestAndCall<F, Request> && std::invocable<F&, Request>;
template <class F, class Request>
concept TakesNothing = std::same_as<Request, NoPayload> && !TakesRequestAndCall<F, Request> &&
                       !TakesRequest<F, Request> && std::invocable<F&>;

namespace detail {

template <class Request, class F>
auto invokeTyped(F& handler, Request request, MessageContext call) {
  if constexpr (TakesRequestAndCall<F, Request>)
    return handler(std::move(request), std::move(call));
  else if constexpr (TakesRequest<F, Request>)
    return handler(std::move(request));
  else
    return handler();
}

// The handler in one shape, held by a std::function: coroutine frames built in a header never hold
// a lambda's type (which has no linkage).
template <class Request, class Reply>
using UniformHandler = std::function<QCoro::Task<Reply>(Request, MessageContext)>;

// Everything by value, so the frame owns what it uses whoever holds the handler.
template <class Request, class Reply>
QCoro::Task<common::Json> answerTyped(Message<Request, Reply> message, UniformHandler<Request, Reply> handler,
                                      MessageContext call) {
  Request request = decodeHalf(message.request, std::move(call.payload));
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<Reply> answering = handler(std::move(request), std::move(call));
  Reply reply = co_await std::move(answering);
  co_return encodeHalf(message.reply, std::move(reply));
}

template <class Request>
QCoro::Task<common::Json> answerTyped(Message<Request, NoReply> message, UniformHandler<Request, void> handler,
                                      MessageContext call) {
  Request request = decodeHalf(message.request, std::move(call.payload));
  QCoro::Task<void> answering = handler(std::move(request), std::move(call));
  co_await std::move(answering);
  co_return encodeHalf(message.reply, NoReply{});
}

}  // namespace detail

// The registry's handler of `message`: decodes the payload with the message's codec (a refusal
// there fails the call like the handler would), runs `handler` and encodes its reply. A codec that
// takes its map apart leaves the handler's `MessageContext` without the payload.
template <class Request, class Reply, class F>
  requires TakesRequestAndCall<F, Request> || TakesRequest<F, Request> || TakesNothing<F, Request>
MessageRegistry::Handler typedHandler(const Message<Request, Reply>& message, F handler) {
  using Answer =
      decltype(detail::invokeTyped<Request>(std::declval<F&>(), std::declval<Request>(), std::declval<MessageContext>()));
  using Given = typename Answer::value_type;
  static_assert(std::same_as<Given, Reply> || (std::is_void_v<Given> && std::same_as<Reply, NoReply>),
                "a typed handler gives Task<Reply>, or Task<void> for a NoReply message");
  detail::UniformHandler<Request, Given> uniform = [handler = std::move(handler)](Request request, MessageContext call) mutable {
    return detail::invokeTyped<Request>(handler, std::move(request), std::move(call));
  };
  return [message, uniform = std::move(uniform)](MessageContext call) {
    return detail::answerTyped(message, uniform, std::move(call));
  };
}

template <class Request, class Reply, class F>
void MessageRegistry::add(const Message<Request, Reply>& message, F handler, Check check) {
  add(message.name, typedHandler(message, std::move(handler)), std::move(check));
}

}  // namespace app
