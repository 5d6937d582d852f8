#include "platform/system/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/system/runtime_directory.h"

namespace platform::system {
namespace {

constexpr qsizetype kMaxMessageBytes = 256;
constexpr char kAnswer[] = "ok\n";

QString socketPath(const QString& directory, const QString& name) {
  return directory + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool isSameUser(int descriptor) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// False when the path does not fit a socket address.
bool toAddress(const QByteArray& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= qsizetype(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return true;
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Waits until `fd` is ready for `events`, at most `timeoutMs`; false on time-out or error.
bool waitFor(int fd, short events, qint64 timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, int(std::max<qint64>(0, timeoutMs)));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

// The listening socket and the later starts connected to it, served from the event loop.
struct SingleInstance::Listener {
  struct Peer {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    QByteArray pending;
  };

  QByteArray path;
  int fd = -1;
  std::unique_ptr<QSocketNotifier> incoming;
  std::vector<std::unique_ptr<Peer>> peers;

  ~Listener() {
    incoming.reset();
    for (const auto& peer : peers) {
      peer->readable.reset();
      ::close(peer->fd);
    }
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.constData());
    }
  }

  void drop(Peer* peer) {
    // Later: this may run inside the peer's own notifier.
    peer->readable->setEnabled(false);
    peer->readable.release()->deleteLater();
    ::close(peer->fd);
    std::erase_if(peers, [peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
  }
};

SingleInstance::SingleInstance(QString instanceName, QObject* parent)
    : QObject(parent), name_(std::move(instanceName)) {}

SingleInstance::~SingleInstance() { release(); }

common::Expected<SingleInstance::Acquire> SingleInstance::acquire() {
  if (isPrimary()) return Acquire::Primary;
  const common::Expected<QString> directory = runtimeDirectory();
  if (!directory) return directory.error();
  const QByteArray lockPath = (*directory + QLatin1Char('/') + name_ + QStringLiteral(".lock")).toLocal8Bit();
  // CLOEXEC: a child (the worker, a converter) must not keep the lock after we exit.
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return common::Error{QStringLiteral("lockFailed"),
                         QStringLiteral("lock file %1: %2").arg(QString::fromLocal8Bit(lockPath), QString::fromLocal8Bit(std::strerror(errno))),
                         nullptr};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK) return Acquire::HeldElsewhere;
    return common::Error{QStringLiteral("lockFailed"),
                         QStringLiteral("lock file %1: %2").arg(QString::fromLocal8Bit(lockPath), QString::fromLocal8Bit(std::strerror(lockError))),
                         nullptr};
  }
  lockFd_ = fd;
  return Acquire::Primary;
}

common::Expected<void> SingleInstance::listen() {
  if (!isPrimary()) {
    return common::Error{QStringLiteral("notPrimary"), QStringLiteral("%1: not the primary instance").arg(name_), nullptr};
  }
  const common::Expected<QString> directory = runtimeDirectory();
  if (!directory) return directory.error();
  const QString path = socketPath(*directory, name_);
  const auto failed = [&path](const QString& why) {
    return common::Error{QStringLiteral("listenFailed"), QStringLiteral("socket %1: %2").arg(path, why), nullptr};
  };
  auto listener = std::make_unique<Listener>();
  listener->path = QFile::encodeName(path);
  sockaddr_un address;
  if (!toAddress(listener->path, address)) return failed(QStringLiteral("the path is too long"));
  // We hold the lock, so a socket file left there is a dead primary's.
  ::unlink(listener->path.constData());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failed(errorText(errno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(errorText(error));
  }
  listener->fd = fd;  // from here on the file goes with the listener
  if (::chmod(listener->path.constData(), 0600) != 0 || ::listen(fd, 16) != 0) return failed(errorText(errno));
  listener->incoming = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(listener->incoming.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptConnection);
  listener_ = std::move(listener);
  return {};
}

void SingleInstance::acceptConnection() {
  for (;;) {
    const int fd = ::accept4(listener_->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none left (or a peer that gave up meanwhile)
    }
    if (!isSameUser(fd)) {
      ::close(fd);
      continue;
    }
    auto peer = std::make_unique<Listener::Peer>();
    peer->fd = fd;
    peer->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Listener::Peer* served = peer.get();
    auto serve = [this, served] {
      char buffer[kMaxMessageBytes];
      ssize_t got;
      do {
        got = ::read(served->fd, buffer, sizeof buffer);
      } while (got < 0 && errno == EINTR);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (got <= 0) {
        listener_->drop(served);  // the later start is done, or gone
        return;
      }
      served->pending.append(buffer, got);
      std::vector<QString> messages;
      for (qsizetype end; (end = served->pending.indexOf('\n')) >= 0;) {
        const QString message = QString::fromUtf8(served->pending.left(end)).trimmed();
        served->pending.remove(0, end + 1);
        if (message.isEmpty()) continue;
        // Tells the later start that a live primary took it; a few bytes fit any socket buffer.
        (void)::send(served->fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        messages.push_back(message);
      }
      const bool tooLong = served->pending.size() > kMaxMessageBytes;
      if (tooLong) listener_->drop(served);
      for (const QString& message : messages) emit messageReceived(message);
    };
    connect(served->readable.get(), &QSocketNotifier::activated, this, serve);
    listener_->peers.push_back(std::move(peer));
    // A later start writes as soon as it connects: its message is usually here already, and
    // answering it now spares it a turn of the loop.
    serve();
    if (!listener_) return;  // a receiver released the instance
  }
}

void SingleInstance::release() {
  listener_.reset();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

common::Expected<void> SingleInstance::sendMessage(const QString& instanceName, const QString& message, int attempts,
                                                  std::chrono::milliseconds interval,
                                                  std::chrono::milliseconds answerTimeout) {
  const common::Expected<QString> directory = runtimeDirectory();
  if (!directory) return common::Error{QStringLiteral("noPrimary"), directory.error().message, nullptr};
  const QString path = socketPath(*directory, instanceName);
  sockaddr_un address;
  if (!toAddress(QFile::encodeName(path), address)) {
    return common::Error{QStringLiteral("noPrimary"), QStringLiteral("the socket path %1 is too long").arg(path), nullptr};
  }
  const QByteArray line = message.toUtf8() + '\n';
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) QThread::msleep(static_cast<unsigned long>(interval.count()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) != line.size()) {
      ::close(fd);
      continue;
    }
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.contains('\n') && answer.size() <= kMaxMessageBytes &&
           waitFor(fd, POLLIN, answerTimeout.count() - waited.elapsed())) {
      char buffer[64];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      answer.append(buffer, got);
    }
    ::close(fd);
    if (!answer.startsWith(kAnswer)) {
      return common::Error{QStringLiteral("noAnswer"),
                           QStringLiteral("the running instance (%1) took no message within %2 ms")
                               .arg(instanceName)
                               .arg(answerTimeout.count()),
                           nullptr};
    }
    return {};
  }
  return common::Error{QStringLiteral("noPrimary"),
                       QStringLiteral("no running instance (%1) answered at %2").arg(instanceName, path), nullptr};
}

}  // namespace platform::system
