#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message.h"
#include "app/core/foundation/messaging/message_name.h"
#include "common/json.h"

namespace app {

// One call on the main window as a handler sees it, decoded from its envelope. A bare name (no
// envelope) has an empty kind and request id, and its arguments as the payload.
struct MessageContext {
  QString senderWindowId;  // empty when the channel does not tell
  QString kind;            // the sender's window kind name, as the envelope carries it
  QString requestId;
  QString method;
  common::Json payload = common::Json::object();
};

// The main window's answers by message name. Each service adds the names it answers from its own
// folder once it has started; until then a name may be reserved with the answer it gives while
// its service is missing (its "unavailable" answer). A name nobody added or reserved gets the
// registry's unknown-name answer. Handlers run on the engine's loop; a failure is thrown
// (ChannelError for a coded one) and reaches the caller as the call's error.
class MessageRegistry {
 public:
  using Handler = std::function<QCoro::Task<common::Json>(MessageContext)>;
  // Refuses a call before its handler runs by throwing; passes by returning.
  using Check = std::function<void(const MessageContext&)>;
  // Runs around the handler added for a name, whoever adds it and whenever: `next` is that handler.
  using Wrapper = std::function<QCoro::Task<common::Json>(MessageContext, Handler next)>;

  explicit MessageRegistry(Handler unknown);

  // The handler of `name`, after `check` when one is given. Adding a name twice is a programming
  // error: std::logic_error naming it. A reservation of the name is replaced.
  void add(MessageName name, Handler handler, Check check = {});
  // The typed handler of a declared message (see typed_handler.h): its payload decoded by the
  // message's codec, its reply encoded by it.
  template <class Request, class Reply, class F>
  void add(const Message<Request, Reply>& message, F handler, Check check = {});
  // The answer of `name` until it is added; reserving a name twice is a programming error.
  void reserve(MessageName name, Handler unavailable);
  // Wraps the added handler of `name` (not its reservation); later wrappers run outside earlier ones.
  void wrap(MessageName name, Wrapper wrapper);
  // True when `name` has a handler or a reservation.
  bool knows(MessageName name) const;
  // The same for the name a call arrived with.
  bool answers(const MessageContext& call) const;
  // The answer of the name in `context.method`.
  QCoro::Task<common::Json> dispatch(MessageContext context) const;

  // An answer that fails with `code` and no message (the usual "unavailable" answer).
  static Handler failWith(const char* code);
  // An answer that always gives `reply`.
  static Handler replyWith(common::Json reply);

 private:
  struct Entry {
    Handler handler;
    Check check;
    std::vector<Wrapper> wrappers;
    bool added = false;
  };
  // The entry of the name a call carries on its wire; none when the name was never added,
  // reserved or wrapped.
  const Entry* entryFor(const QString& method) const;
  // The handler that answers `context`, after its check.
  Handler handlerFor(const MessageContext& context) const;
  Handler unknown_;
  QHash<MessageName, Entry> entries_;
};

}  // namespace app

// The typed add's definition, so that every user of the registry has it.
#include "app/core/foundation/messaging/typed_handler.h"
