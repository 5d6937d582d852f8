#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Answers one message. Call it at most once; calling it with an empty array means "not
// implemented". When every copy is dropped without being called, the sender gets `unanswered`
// (by default the empty reply), so no caller waits for a handler that has gone.
class BinaryReply {
 public:
  BinaryReply() = default;
  explicit BinaryReply(std::function<void(QByteArray)> deliver, QByteArray unanswered = {});

  void operator()(QByteArray reply) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;
using BinaryReplyCallback = std::function<void(const QByteArray& reply)>;

// One side of an engine's message pipe. Each engine has two linked sides: the platform side (the
// host and the plug-ins) and the app side (the app module). A message sent on one side reaches the
// handler set for that channel on the other side. Delivery and replies always go through the Qt
// event loop, never re-entrantly from send(); a message to a channel without a handler is answered
// with the empty reply. All on the GUI thread.
class BinaryMessenger : public QObject {
  Q_OBJECT
 public:
  explicit BinaryMessenger(QObject* parent = nullptr);
  ~BinaryMessenger() override;

  // Connects two sides; each is the other's peer until one is destroyed.
  static void link(BinaryMessenger& a, BinaryMessenger& b);

  void send(const QString& channel, QByteArray message, BinaryReplyCallback onReply = {});
  // A null handler removes the channel's handler.
  void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
  bool hasMessageHandler(const QString& channel) const { return handlers_.contains(channel); }

 private:
  void deliver(const QString& channel, const QByteArray& message, BinaryReply reply);

  QPointer<BinaryMessenger> peer_;
  QHash<QString, std::shared_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace platform
