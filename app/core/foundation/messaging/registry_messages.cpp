#include "app/core/foundation/messaging/registry_messages.h"

#include <stdexcept>

#include "app/core/foundation/channel/channel_error.h"

namespace app {

using common::Json;

namespace {

// The handler with every wrapper around it, the last outermost. Built outside any coroutine body:
// lambdas that capture frame variables there are miscompiled by some compilers.
MessageRegistry::Handler chain(MessageRegistry::Handler handler, const std::vector<MessageRegistry::Wrapper>& wrappers) {
  for (const MessageRegistry::Wrapper& wrapper : wrappers) {
    handler = [wrapper, inner = std::move(handler)](MessageContext call) { return wrapper(std::move(call), inner); };
  }
  return handler;
}

}  // namespace

MessageRegistry::MessageRegistry(Handler unknown) : unknown_(std::move(unknown)) {}

void MessageRegistry::add(MessageName name, Handler handler, Check check) {
  if (!handler) throw std::logic_error("message \"" + name.toStdString() + "\" added without a handler");
  Entry& found = entries_[name];
  if (found.added) throw std::logic_error("message \"" + name.toStdString() + "\" is added twice");
  found.handler = std::move(handler);
  found.check = std::move(check);
  found.added = true;
}

void MessageRegistry::reserve(MessageName name, Handler unavailable) {
  if (!unavailable) throw std::logic_error("message \"" + name.toStdString() + "\" reserved without an answer");
  Entry& found = entries_[name];
  if (found.added) return;  // its service came first: the reservation has nothing left to answer
  if (found.handler) throw std::logic_error("message \"" + name.toStdString() + "\" is reserved twice");
  found.handler = std::move(unavailable);
}

void MessageRegistry::wrap(MessageName name, Wrapper wrapper) {
  if (!wrapper) throw std::logic_error("message \"" + name.toStdString() + "\" wrapped without a wrapper");
  entries_[name].wrappers.push_back(std::move(wrapper));
}

bool MessageRegistry::knows(MessageName name) const {
  const auto found = entries_.constFind(name);
  return found != entries_.constEnd() && found->handler;
}

bool MessageRegistry::answers(const MessageContext& call) const {
  const Entry* found = entryFor(call.method);
  return found && found->handler;
}

const MessageRegistry::Entry* MessageRegistry::entryFor(const QString& method) const {
  // The key only views the wire text for this look-up; the names kept are the constants added.
  const QByteArray text = method.toUtf8();
  const auto found = entries_.constFind(MessageName(std::string_view(text.constData(), size_t(text.size()))));
  return found == entries_.constEnd() ? nullptr : &*found;
}

MessageRegistry::Handler MessageRegistry::handlerFor(const MessageContext& context) const {
  const Entry* found = entryFor(context.method);
  if (!found || !found->handler) return unknown_;
  if (!found->added) return found->handler;
  if (found->check) found->check(context);
  return found->wrappers.empty() ? found->handler : chain(found->handler, found->wrappers);
}

// The handler is a copy held by the frame: a reservation replaced while its answer runs stays
// alive, and a refused check fails the task like any other failure.
QCoro::Task<Json> MessageRegistry::dispatch(MessageContext context) const {
  const Handler handler = handlerFor(context);
  co_return co_await handler(std::move(context));
}

MessageRegistry::Handler MessageRegistry::failWith(const char* code) {
  return [code](MessageContext) -> QCoro::Task<Json> {
    throw ChannelError(QString::fromLatin1(code), QString());
    co_return Json();
  };
}

MessageRegistry::Handler MessageRegistry::replyWith(Json reply) {
  return [reply = std::move(reply)](MessageContext) -> QCoro::Task<Json> { co_return reply; };
}

}  // namespace app
