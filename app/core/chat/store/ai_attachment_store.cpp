#include "app/core/chat/store/ai_attachment_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include "app/core/history/history_errors.h"
#include "common/crypto.h"
#include "common/json_fields.h"
#include "common/uuid.h"

namespace app {
namespace {

using common::Json;

constexpr qint64 kChunkBytes = 1 << 20;

const QString kFiles = QStringLiteral("files");
const QString kStaging = QStringLiteral(".tmp");

[[noreturn]] void fail(const QString& message) { throw HistoryStateError(message); }

// Hashes the file in chunks, refusing one above the cap; the digest and the byte count.
std::pair<QString, qint64> hashFile(const QString& path, qint64 maxBytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("AI attachment cannot be read: %1 (%2)").arg(path, file.errorString()));
  common::Sha256Hasher hasher;
  qint64 total = 0;
  while (true) {
    const QByteArray chunk = file.read(kChunkBytes);
    if (chunk.isEmpty()) break;
    total += chunk.size();
    if (total > maxBytes) fail(QStringLiteral("AI attachment is larger than %1 bytes: %2").arg(maxBytes).arg(path));
    hasher.addData(chunk);
  }
  if (file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("AI attachment cannot be read: %1 (%2)").arg(path, file.errorString()));
  }
  return {QString::fromLatin1(hasher.result().toHex()), total};
}

void removeQuietly(const QString& path) {
  if (!path.isEmpty() && QFileInfo::exists(path)) QFile::remove(path);
}

}  // namespace

AiAttachmentStore::AiAttachmentStore(QString root, qint64 maxFileBytes)
    : configuredRoot_(std::move(root)), maxFileBytes_(maxFileBytes) {}

QString AiAttachmentStore::defaultRoot(const QString& applicationSupportDirectory) {
  return QDir(applicationSupportDirectory).filePath(QStringLiteral("Tolvane/history/ai_attachments"));
}

void AiAttachmentStore::initialize() {
  root_ = QDir::cleanPath(QDir(configuredRoot_).absolutePath());
  QDir root(*root_);
  for (const QString& folder : {kFiles, kStaging}) {
    if (!root.mkpath(folder)) fail(QStringLiteral("AI attachment folder cannot be created: ") + root.filePath(folder));
  }
  cleanupTempFiles();
}

QString AiAttachmentStore::normalizedRelativePath(const QString& relative) {
  return QDir::cleanPath(QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QString AiAttachmentStore::safeJoin(const QString& relative) const {
  if (!root_) fail(QStringLiteral("AI attachment store is not initialized"));
  const QString candidate = QDir::cleanPath(QDir(*root_).absoluteFilePath(normalizedRelativePath(relative)));
  if (candidate != *root_ && !candidate.startsWith(*root_ + QLatin1Char('/'))) {
    fail(QStringLiteral("AI attachment path escapes controlled root"));
  }
  return candidate;
}

QString AiAttachmentStore::safeExtension(const QString& path) {
  static const QRegularExpression safe(QStringLiteral("^[a-z0-9]{1,8}$"));
  const QString ext = QFileInfo(path).suffix().toLower();
  return safe.match(ext).hasMatch() ? ext : QStringLiteral("bin");
}

Json AiAttachmentStore::materialize(const Json& entry) const {
  Json copy = entry;
  const QString path = common::textOf(entry, "path").value_or(QString());
  if (common::textOf(entry, "kind").value_or(QString()) == QLatin1String("text") || path.isEmpty()) {
    copy["missing"] = false;
    return copy;
  }
  QString originalPath = common::textOf(entry, "originalPath").value_or(QString());
  if (originalPath.isEmpty()) originalPath = path;
  const QFileInfo source(path);
  if (!source.isFile()) {
    copy["missing"] = true;
    copy["originalPath"] = originalPath.toStdString();
    for (const char* key : {"managedSha256", "managedRelativePath", "managedByteSize"}) copy.erase(key);
    return copy;
  }
  // An entry that already names its own managed copy, at its recorded size, needs no new hash.
  const QString storedRelative = common::textOf(entry, "managedRelativePath").value_or(QString());
  const QString storedSha = common::textOf(entry, "managedSha256").value_or(QString());
  const auto storedSize = common::jsonTruncated(entry, "managedByteSize");
  const QString expectedRelative = kFiles + QLatin1Char('/') + storedSha + QLatin1Char('.') + safeExtension(path);
  static const QRegularExpression hexDigest(QStringLiteral("^[0-9a-f]{64}$"));
  if (hexDigest.match(storedSha).hasMatch() && storedSize && *storedSize == source.size() &&
      normalizedRelativePath(storedRelative) == expectedRelative &&
      safeJoin(expectedRelative) == QDir::cleanPath(source.absoluteFilePath())) {
    copy["missing"] = false;
    copy["originalPath"] = originalPath.toStdString();
    return copy;
  }
  const auto [sha, size] = hashFile(path, maxFileBytes_);
  const QString ext = safeExtension(path);
  const QString relative = kFiles + QLatin1Char('/') + sha + QLatin1Char('.') + ext;
  const QString target = copyIntoStore(path, sha, ext);
  copy["path"] = target.toStdString();
  copy["missing"] = false;
  copy["managedSha256"] = sha.toStdString();
  copy["managedRelativePath"] = relative.toStdString();
  copy["managedByteSize"] = size;
  copy["originalPath"] = originalPath.toStdString();
  return copy;
}

QString AiAttachmentStore::copyIntoStore(const QString& source, const QString& sha, const QString& ext) const {
  const QString target = safeJoin(kFiles + QLatin1Char('/') + sha + QLatin1Char('.') + ext);
  if (QFileInfo::exists(target)) return target;
  const QString staging = safeJoin(kStaging + QLatin1Char('/') + common::uuidV4() + QLatin1Char('.') + ext);
  struct StagingGuard {
    QString path;
    ~StagingGuard() { removeQuietly(path); }
  } guard{staging};
  QFile in(source);
  QFile out(staging);
  if (!in.open(QIODevice::ReadOnly)) fail(QStringLiteral("AI attachment cannot be read: %1 (%2)").arg(source, in.errorString()));
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    fail(QStringLiteral("AI attachment cannot be staged: %1 (%2)").arg(staging, out.errorString()));
  }
  // The bytes are hashed again while copied, so a file that changed since its hash is refused.
  common::Sha256Hasher hasher;
  qint64 total = 0;
  while (true) {
    const QByteArray chunk = in.read(kChunkBytes);
    if (chunk.isEmpty()) break;
    total += chunk.size();
    if (total > maxFileBytes_) fail(QStringLiteral("AI attachment is larger than %1 bytes: %2").arg(maxFileBytes_).arg(source));
    hasher.addData(chunk);
    if (out.write(chunk) != chunk.size()) {
      fail(QStringLiteral("AI attachment cannot be staged: %1 (%2)").arg(staging, out.errorString()));
    }
  }
  if (in.error() != QFileDevice::NoError) fail(QStringLiteral("AI attachment cannot be read: %1 (%2)").arg(source, in.errorString()));
  if (QString::fromLatin1(hasher.result().toHex()) != sha) fail(QStringLiteral("AI attachment changed while it was copied: ") + source);
  if (!out.flush() || ::fsync(out.handle()) != 0) fail(QStringLiteral("AI attachment cannot be flushed: ") + staging);
  out.close();
  if (QFileInfo::exists(target)) return target;
  if (!QFile::rename(staging, target)) fail(QStringLiteral("AI attachment cannot be moved into place: ") + target);
  ++writes_;
  return target;
}

Json AiAttachmentStore::restore(const Json& entry) const {
  Json copy = entry;
  const QString relative = common::textOf(entry, "managedRelativePath").value_or(QString());
  if (!relative.isEmpty()) {
    try {
      const QString path = safeJoin(relative);
      copy["path"] = path.toStdString();
      copy["missing"] = !QFileInfo(path).isFile();
    } catch (const HistoryStateError&) {
      copy["missing"] = true;
    }
    return copy;
  }
  const QString path = common::textOf(entry, "path").value_or(QString());
  copy["missing"] = path.isEmpty() || !QFileInfo(path).isFile();
  return copy;
}

void AiAttachmentStore::cleanupOrphans(const std::set<QString>& referencedRelativePaths) const {
  if (!root_) return;
  const QString files = QDir(*root_).filePath(kFiles);
  if (!QFileInfo(files).isDir()) return;
  std::set<QString> referenced;
  for (const QString& path : referencedRelativePaths) referenced.insert(normalizedRelativePath(path));
  const QDir root(*root_);
  QDirIterator it(files, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (referenced.count(root.relativeFilePath(file))) continue;
    if (!QFile::remove(file)) fail(QStringLiteral("AI attachment cannot be deleted: ") + file);
  }
}

void AiAttachmentStore::cleanupTempFiles() const {
  if (!root_) return;
  const QDir staging(QDir(*root_).filePath(kStaging));
  if (!staging.exists()) return;
  for (const QFileInfo& file : staging.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!QFile::remove(file.absoluteFilePath())) fail(QStringLiteral("AI attachment staging file cannot be deleted: ") + file.absoluteFilePath());
  }
}

}  // namespace app
