#include "app/core/foundation/storage/installation_identity_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/core/foundation/storage/app_errors.h"
#include "common/json.h"
#include "common/utf16.h"
#include "common/uuid.h"

namespace app {
namespace {

const QString kIdFile = QStringLiteral("installation-id");
const QString kLockFile = QStringLiteral("installation.lock");

QString systemError(const char* what) { return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))); }

// The open lock file; closing it releases the lock.
class LockFile {
 public:
  explicit LockFile(int fd) : fd_(fd) {}
  ~LockFile() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  int fd_;
};

struct LockOutcome {
  int fd = -1;
  QString error;
};

// Blocks until the exclusive lock is granted; runs on a worker thread.
LockOutcome takeLock(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {-1, systemError("cannot open the lock file")};
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    LockOutcome failed{-1, systemError("cannot lock")};
    ::close(fd);
    return failed;
  }
  return {fd, {}};
}

std::optional<QString> nonBlank(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

void writeIdentityFile(const QString& folder, const QString& id) {
  const QString target = QDir(folder).filePath(kIdFile);
  const QString temp = target + "." + common::uuidV4() + ".tmp";
  const QByteArray bytes = common::encodeUtf8(id + "\n");
  QFile file(temp);
  const auto fail = [&](const QString& message) {
    QFile::remove(temp);
    throw FileSystemError(message, temp);
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) fail(file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) fail(file.errorString());
  file.close();
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    fail(systemError("cannot rename the identity file"));
  }
  if (QFile::exists(temp)) QFile::remove(temp);
}

// A namespace that cannot be read is passed over, so one damaged earlier file never blocks the
// installation id for good.
std::optional<QString> firstReadableLegacyId(const QString& config, const InstallationIdentityStore::Unprotect& unprotect) {
  for (const LegacyNamespace& ns : InstallationIdentityStore::defaultNamespaces()) {
    try {
      if (auto id = InstallationIdentityStore::readLegacy(config, unprotect, {ns})) return id;
    } catch (const StateError&) {
    }
  }
  return std::nullopt;
}

}  // namespace

const QList<LegacyNamespace>& InstallationIdentityStore::defaultNamespaces() {
  static const QList<LegacyNamespace> namespaces = {
      {"com.tolvane", "Tolvane"}, {"com.tolvane", "tolvane_app"}, {"com.quorvel", "quorvel_app"}};
  return namespaces;
}

InstallationIdentityStore::InstallationIdentityStore(QString identityFolder, IdReader legacyReader)
    : folder_(std::move(identityFolder)), legacyReader_(std::move(legacyReader)) {}

QString InstallationIdentityStore::configFolder() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home + "/.config");
  return {};
}

InstallationIdentityStore InstallationIdentityStore::forCurrentUser(Unprotect unprotect) {
  const QString config = configFolder();
  if (config.isEmpty()) throw StateError(QStringLiteral("无法定位设备标识存储目录"));
  return InstallationIdentityStore(config + "/Tolvane/identity",
                                   [config, unprotect]() -> QCoro::Task<std::optional<QString>> {
                                     co_return firstReadableLegacyId(config, unprotect);
                                   });
}

QCoro::Task<QString> InstallationIdentityStore::resolve(IdReader secureReader) {
  if (!QDir().mkpath(folder_)) throw FileSystemError(QStringLiteral("cannot create the identity folder"), folder_);
  const QString lockPath = QDir(folder_).filePath(kLockFile);
  const LockOutcome outcome = co_await QtConcurrent::run(takeLock, lockPath);
  if (outcome.fd < 0) throw FileSystemError(outcome.error, lockPath);
  const LockFile lock(outcome.fd);

  QFile existing(QDir(folder_).filePath(kIdFile));
  if (existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly)) throw FileSystemError(existing.errorString(), existing.fileName());
    const QString id = QString::fromUtf8(existing.readAll()).trimmed();
    if (id.isEmpty() || id.size() > kMaxIdLength) throw StateError(QStringLiteral("设备标识文件异常，请勿重新生成设备"));
    co_return id;
  }

  // Plain statements around each co_await: GCC miscompiles co_await inside ?: expressions.
  std::optional<QString> chosen;
  if (secureReader) {
    const std::optional<QString> secure = co_await secureReader();
    chosen = nonBlank(secure);
  }
  if (!chosen && legacyReader_) {
    const std::optional<QString> legacy = co_await legacyReader_();
    chosen = nonBlank(legacy);
  }
  const QString id = chosen.value_or(common::uuidV4());
  if (id.size() > kMaxIdLength) throw StateError(QStringLiteral("设备标识无效"));
  writeIdentityFile(folder_, id);
  co_return id;
}

std::optional<QString> InstallationIdentityStore::readLegacy(const QString& configFolder, const Unprotect& unprotect,
                                                             const QList<LegacyNamespace>& namespaces) {
  for (const LegacyNamespace& ns : namespaces) {
    QFile file(QDir(configFolder).filePath(ns.company + "/" + ns.product + "/" + legacyFileName()));
    if (!file.exists()) continue;
    if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("无法迁移旧设备标识"));
    const std::optional<QByteArray> plain = unprotect ? unprotect(file.readAll()) : std::nullopt;
    if (!plain) throw StateError(QStringLiteral("无法迁移旧设备标识"));
    const auto text = common::decodeUtf8Strict(*plain);
    const auto json = text ? common::parseJson(text->toStdString()) : std::nullopt;
    if (!json) throw StateError(QStringLiteral("无法迁移旧设备标识"));
    if (json->is_object()) {
      const auto it = json->find("auth.installationId");
      if (it != json->end() && it->is_string()) {
        const QString candidate = QString::fromStdString(it->get<std::string>());
        if (!candidate.trimmed().isEmpty()) return candidate;
      }
    }
  }
  return std::nullopt;
}

QStringList InstallationIdentityStore::readNamespaceIds(const Unprotect& unprotect) {
  QStringList ids;
  const QString config = configFolder();
  if (config.isEmpty()) return ids;
  for (const LegacyNamespace& ns : defaultNamespaces()) {
    try {
      if (const auto id = nonBlank(readLegacy(config, unprotect, {ns})); id && !ids.contains(*id)) ids.append(*id);
    } catch (const StateError&) {
      // An unreadable namespace holds no id we can use.
    }
  }
  return ids;
}

}  // namespace app
