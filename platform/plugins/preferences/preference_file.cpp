#include "platform/plugins/preferences/preference_file.h"

#include "common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Holds an exclusive flock for its lifetime.
class FileLock {
 public:
  explicit FileLock(const QString& lockPath) {
    fd_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = QStringLiteral("cannot open lock file %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    int rc;
    do {
      rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      error_ = QStringLiteral("cannot lock %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  const QString& error() const { return error_; }

 private:
  int fd_ = -1;
  QString error_;
};

}  // namespace

PreferenceFile::PreferenceFile(QString path) : path_(std::move(path)) {}

PreferenceFile::ReadResult PreferenceFile::read() const {
  ReadResult result;
  QFile file(path_);
  if (!file.exists()) {
    result.ok = true;
    return result;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("cannot read preference file %1: %2").arg(path_, file.errorString());
    return result;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.trimmed().isEmpty()) {
    result.ok = true;  // a file that was created but never written holds no keys
    return result;
  }
  Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    result.error = QStringLiteral("preference file %1 is damaged: %2")
                       .arg(path_, parsed.is_discarded() ? QStringLiteral("not valid JSON")
                                                         : QStringLiteral("not a JSON object"));
    return result;
  }
  result.ok = true;
  result.values = std::move(parsed);
  return result;
}

PreferenceFile::WriteResult PreferenceFile::update(const std::function<void(Json&)>& change) const {
  const QString folder = QFileInfo(path_).absolutePath();
  if (!QDir().mkpath(folder)) {
    return {false, QStringLiteral("cannot create the preference folder %1").arg(folder)};
  }
  FileLock lock(path_ + QStringLiteral(".lock"));
  if (!lock.locked()) return {false, lock.error()};

  ReadResult current = read();
  if (!current.ok) return {false, current.error + QStringLiteral("; left as it is, the write was not applied")};
  change(current.values);

  std::string text;
  try {
    text = current.values.dump();
  } catch (const Json::exception& e) {
    return {false, QStringLiteral("cannot encode preferences for %1: %2").arg(path_, QString::fromUtf8(e.what()))};
  }

  const common::AtomicWriteResult written = common::writeFileAtomically(path_, QByteArrayView(text.data(), qsizetype(text.size())));
  if (!written.ok) return {false, QStringLiteral("cannot replace preference file %1: %2").arg(path_, written.error)};
  return {true, {}};
}

}  // namespace platform
