#include "platform/system/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/system/runtime_directory.h"

namespace platform::system {
namespace {

constexpr qint64 kMaxMessageBytes = 256;
constexpr char kAnswer[] = "ok\n";

QString socketPath(const QString& directory, const QString& name) {
  return directory + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool isSameUser(qintptr descriptor) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::getuid();
}

}  // namespace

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
  // We hold the lock, so a socket file left there is a dead primary's.
  QLocalServer::removeServer(path);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
  if (!server_->listen(path)) {
    common::Error failed{QStringLiteral("listenFailed"), QStringLiteral("socket %1: %2").arg(path, server_->errorString()),
                         nullptr};
    server_.reset();
    return failed;
  }
  return {};
}

void SingleInstance::acceptConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!isSameUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        const QString message = QString::fromUtf8(socket->readLine(kMaxMessageBytes)).trimmed();
        if (message.isEmpty()) continue;
        socket->write(kAnswer);  // tells the later start that a live primary took it
        socket->flush();
        emit messageReceived(message);
      }
      if (socket->bytesAvailable() > kMaxMessageBytes) socket->abort();
    });
  }
}

void SingleInstance::release() {
  server_.reset();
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
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) QThread::msleep(static_cast<unsigned long>(interval.count()));
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(static_cast<int>(interval.count()))) continue;
    socket.write(message.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(1000)) continue;
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < answerTimeout.count() &&
           socket.state() == QLocalSocket::ConnectedState) {
      socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, answerTimeout.count() - waited.elapsed())));
    }
    if (!socket.canReadLine() || socket.readLine(kMaxMessageBytes) != kAnswer) {
      return common::Error{QStringLiteral("noAnswer"),
                           QStringLiteral("the running instance (%1) took no message within %2 ms")
                               .arg(instanceName)
                               .arg(answerTimeout.count()),
                           nullptr};
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return {};
  }
  return common::Error{QStringLiteral("noPrimary"),
                       QStringLiteral("no running instance (%1) answered at %2").arg(instanceName, path), nullptr};
}

}  // namespace platform::system
