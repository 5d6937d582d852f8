#include "platform/engine/binary_messenger.h"

#include <QMetaObject>

namespace platform {

struct BinaryReply::State {
  std::function<void(QByteArray)> deliver;
  QByteArray unanswered;
  bool answered = false;

  ~State() {
    if (!answered && deliver) deliver(std::move(unanswered));
  }
};

BinaryReply::BinaryReply(std::function<void(QByteArray)> deliver, QByteArray unanswered)
    : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
  state_->unanswered = std::move(unanswered);
}

void BinaryReply::operator()(QByteArray reply) const {
  if (!state_ || state_->answered) return;
  state_->answered = true;
  if (state_->deliver) state_->deliver(std::move(reply));
}

bool BinaryReply::answered() const { return state_ && state_->answered; }

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::link(BinaryMessenger& a, BinaryMessenger& b) {
  a.peer_ = &b;
  b.peer_ = &a;
}

void BinaryMessenger::send(const QString& channel, QByteArray message, BinaryReplyCallback onReply) {
  QPointer<BinaryMessenger> self(this);
  // The reply comes back on this side's loop turn; dropped when this side is gone.
  auto deliverReply = [self, onReply = std::move(onReply)](QByteArray reply) {
    if (!onReply || !self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, onReply, reply = std::move(reply)] {
          if (self) onReply(reply);
        },
        Qt::QueuedConnection);
  };
  BinaryReply reply(std::move(deliverReply));
  QPointer<BinaryMessenger> target = peer_;
  if (!target) return;  // the reply object answers "not implemented" as it goes out of scope
  QMetaObject::invokeMethod(
      target.data(),
      [target, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        if (target) target->deliver(channel, message, std::move(reply));
      },
      Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
  if (handler)
    handlers_.insert(channel, std::make_shared<BinaryMessageHandler>(std::move(handler)));
  else
    handlers_.remove(channel);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply reply) {
  // Hold the handler while it runs: it may replace itself.
  auto handler = handlers_.value(channel);
  if (!handler) {
    reply(QByteArray());
    return;
  }
  (*handler)(message, std::move(reply));
}

}  // namespace platform
