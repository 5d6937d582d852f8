#include "app/core/models/registry/model_file_verifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

#include "common/crypto.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

namespace {

struct FileStatus {
  qint64 size;
  timespec modified;
  timespec changed;
  bool operator==(const FileStatus& other) const {
    return size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

std::optional<FileStatus> regularFileStatus(const QByteArray& path) {
  struct stat info {};
  if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStatus{static_cast<qint64>(info.st_size), info.st_mtim, info.st_ctim};
}

// Streams the file through SHA-256 and checks it did not change meanwhile. Runs on the pool.
std::optional<ModelFileDigest> hashStableFile(const QString& path, qint64 expectedSize) {
  const QByteArray native = QFile::encodeName(path);
  const auto before = regularFileStatus(native);
  if (!before) return std::nullopt;
  if (expectedSize >= 1 && before->size != expectedSize) return std::nullopt;
  // Without blocking, and checked again on the open file: a FIFO put in its place since the
  // status was read would hang the hashing thread.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  common::Sha256Hasher hasher;
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  bool readFailed = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) break;
    hasher.addData(QByteArrayView(chunk.constData(), n));
  }
  ::close(fd);
  if (readFailed) return std::nullopt;
  const auto after = regularFileStatus(native);
  if (!after || !(*after == *before)) return std::nullopt;
  return ModelFileDigest{after->size, QString::fromLatin1(hasher.result().toHex())};
}

}  // namespace

QString modelPathKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

ModelFileVerifier::ModelFileVerifier() { pool_.setMaxThreadCount(1); }

ModelFileVerifier::~ModelFileVerifier() { pool_.waitForDone(); }

template <class T, class Work>
Completion<T> ModelFileVerifier::enqueue(std::map<QString, Completion<T>>& table, const QString& key, Work work,
                                         T onError) {
  if (const auto found = table.find(key); found != table.end()) return found->second;
  Completion<T> request;
  table.emplace(key, request);
  // A pool of one thread runs requests strictly in the order they were queued.
  QFuture<T> future = QtConcurrent::run(&pool_, std::move(work));
  ++hashesStarted_;
  [](std::map<QString, Completion<T>>* owner, QString entry, QFuture<T> running,
     Completion<T> done, T fallback) -> QCoro::Task<void> {
    T value = fallback;
    try {
      value = co_await running;
    } catch (...) {
      common::debugLog("models", QStringLiteral("verifying %1 failed: %2")
                                     .arg(entry, common::exceptionText(std::current_exception())));
    }
    const auto found = owner->find(entry);
    if (found != owner->end() && found->second.sameAs(done)) owner->erase(found);
    done.complete(std::move(value));
  }(&table, key, future, request, onError);
  return request;
}

QCoro::Task<bool> ModelFileVerifier::verifyModelFile(QString path, QString expectedSha256, qint64 expectedSize) {
  const QString expected = expectedSha256.toLower();
  const QString key = QStringLiteral("%1|%2|%3").arg(modelPathKey(path), expected).arg(expectedSize);
  const auto request = enqueue<bool>(
      checks_, key,
      [path, expected, expectedSize] {
        const auto digest = hashStableFile(path, expectedSize);
        return digest && digest->sha256 == expected;
      },
      false);
  co_return co_await request.result();
}

QCoro::Task<std::optional<ModelFileDigest>> ModelFileVerifier::digestFile(QString path) {
  const auto request = enqueue<std::optional<ModelFileDigest>>(
      digests_, modelPathKey(path), [path] { return hashStableFile(path, 0); }, std::nullopt);
  co_return co_await request.result();
}

}  // namespace app
