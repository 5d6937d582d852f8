#include "platform/plugins/preferences/preference_file.h"

#include "common/atomic_file.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/json_depth.h"
#include "common/private_path.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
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

QString damagedName(const QString& path, int attempt, const QString& infix = QStringLiteral(".damaged-")) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return path + infix + stamp + (attempt > 0 ? QStringLiteral("-%1").arg(attempt + 1) : QString());
}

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
  const auto damaged = [&](const QString& reason) {
    result.damaged = true;
    result.error = QStringLiteral("preference file %1 is damaged: %2").arg(path_, reason);
    return result;
  };
  common::Expected<Json> parsed =
      common::parseJsonOrError(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (!parsed) return damaged(QStringLiteral("not valid JSON: ") + parsed.error().message);
  if (!parsed->is_object()) return damaged(QStringLiteral("not a JSON object"));
  result.ok = true;
  result.values = std::move(*parsed);
  return result;
}

PreferenceFile::SetAsideResult PreferenceFile::setAsideLocked(const ReadResult& damaged) const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString target = damagedName(path_, attempt);
    if (QFileInfo::exists(target)) continue;
    if (!QFile::rename(path_, target)) {
      return {false, std::nullopt,
              QStringLiteral("%1; it could not be moved to %2 either").arg(damaged.error, target)};
    }
    return {true, SetAside{target, damaged.error}, {}};
  }
  return {false, std::nullopt, damaged.error + QStringLiteral("; no free name to move it to")};
}

PreferenceFile::SetAsideResult PreferenceFile::setAsideIfDamaged() const {
  FileLock lock(path_ + QStringLiteral(".lock"));
  if (!lock.locked()) return {false, std::nullopt, lock.error()};
  const ReadResult current = read();
  if (!current.damaged) return {true, std::nullopt, {}};  // another engine moved it meanwhile
  return setAsideLocked(current);
}

bool PreferenceFile::holdsNestedText(const Json& value) {
  return value.is_string() && common::jsonNestsDeeperThan(value.get_ref<const std::string&>(), kMaxNestingDepth);
}

PreferenceFile::SetAsideResult PreferenceFile::setAsideNestedValues(const std::string& prefix) const {
  std::optional<SetAside> setAside;
  QString sideError;
  const WriteResult written = update([&](Json& all) {
    Json moved = Json::object();
    QStringList names;
    for (auto it = all.begin(); it != all.end();) {
      if (it.key().starts_with(prefix) && holdsNestedText(it.value())) {
        moved[it.key()] = it.value();
        names.append(QString::fromStdString(it.key()));
        it = all.erase(it);
      } else {
        ++it;
      }
    }
    if (moved.empty()) return;
    QString target;
    for (int attempt = 0; attempt < 100 && (target.isEmpty() || QFileInfo::exists(target)); ++attempt)
      target = damagedName(path_, attempt, QStringLiteral(".damaged-values-"));
    const std::string text = moved.dump();
    const common::Expected<void> saved =
        common::writeFileAtomically(target, QByteArrayView(text.data(), qsizetype(text.size())), 0600);
    if (!saved) {
      sideError = saved.error().message;
      for (const auto& [key, value] : moved.items()) all[key] = value;  // kept rather than lost
      return;
    }
    setAside = SetAside{target, QStringLiteral("%1 nested deeper than %2 levels")
                                    .arg(names.join(QStringLiteral(", ")))
                                    .arg(kMaxNestingDepth)};
  });
  if (!sideError.isEmpty()) return {false, std::nullopt, QStringLiteral("cannot set aside nested values: ") + sideError};
  if (!written.ok) return {false, std::nullopt, written.error};
  return {true, setAside, {}};
}

PreferenceFile::WriteResult PreferenceFile::update(const std::function<void(Json&)>& change) const {
  const QString folder = QFileInfo(path_).absolutePath();
  if (!common::makePrivatePath(folder)) {
    return {false, QStringLiteral("cannot create the preference folder %1").arg(folder), std::nullopt};
  }
  FileLock lock(path_ + QStringLiteral(".lock"));
  if (!lock.locked()) return {false, lock.error(), std::nullopt};

  ReadResult current = read();
  std::optional<SetAside> setAside;
  if (current.damaged) {
    SetAsideResult moved = setAsideLocked(current);
    if (!moved.ok) return {false, moved.error + QStringLiteral("; the write was not applied"), std::nullopt};
    setAside = std::move(moved.setAside);
    current = ReadResult{true, false, Json::object(), {}};
  }
  if (!current.ok) return {false, current.error + QStringLiteral("; the write was not applied"), std::nullopt};
  change(current.values);

  std::string text;
  try {
    text = current.values.dump();
  } catch (const Json::exception& e) {
    return {false, QStringLiteral("cannot encode preferences for %1: %2").arg(path_, QString::fromUtf8(e.what())),
            setAside};
  }

  // Preferences are the user's own: a rewrite narrows a file that others could read.
  const common::Expected<void> written = common::writeFileAtomically(
      path_, QByteArrayView(text.data(), qsizetype(text.size())), 0600, common::ExistingFileMode::replace);
  if (!written) {
    return {false, QStringLiteral("cannot replace preference file %1: %2").arg(path_, written.error().message),
            setAside};
  }
  return {true, {}, setAside};
}

}  // namespace platform
