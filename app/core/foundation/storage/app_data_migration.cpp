#include "app/core/foundation/storage/app_data_migration.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "app/core/foundation/storage/app_errors.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/json.h"
#include "common/private_path.h"

namespace app {
namespace {

const QString kMarker = QStringLiteral(".quorvel-migrated");
const QString kConflictsFile = QStringLiteral(".migration-conflicts.json");
const QString kConflictsFolder = QStringLiteral(".migration-conflicts");

struct Digest {
  qint64 size;
  QByteArray sha256;
  bool operator==(const Digest&) const = default;
};

// Streamed, so large database files never sit in memory whole.
Digest digestOf(const QString& path) {
  const auto hash = common::Sha256Hasher::hashFile(path);
  if (!hash) throw FileSystemError(QStringLiteral("迁移校验失败"), path);
  return {QFileInfo(path).size(), *hash};
}

void verify(const QString& a, const QString& b) {
  if (!(digestOf(a) == digestOf(b))) throw FileSystemError(QStringLiteral("迁移校验失败"), b);
}

void removeIfExists(const QString& path) {
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) QFile::remove(path);
}

void copyAndVerify(const QString& source, const QString& destination) {
  if (!common::makePrivatePath(QFileInfo(destination).path())) {
    throw FileSystemError(QStringLiteral("cannot create folder"), QFileInfo(destination).path());
  }
  const QString temp = destination + ".migration.tmp";
  removeIfExists(temp);
  try {
    if (!QFile::copy(source, temp)) throw FileSystemError(QStringLiteral("copy failed"), temp);
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // not the source's mode
    verify(source, temp);
    if (!QFile::rename(temp, destination)) throw FileSystemError(QStringLiteral("rename failed"), destination);
  } catch (...) {
    removeIfExists(temp);
    throw;
  }
  removeIfExists(temp);
}

void writeFlushed(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    throw FileSystemError(file.errorString(), path);
  }
}

void writeMarker(const QString& target, const QString& source) {
  const QString marker = QDir(target).filePath(kMarker);
  const QString temp = marker + ".tmp";
  try {
    writeFlushed(temp, ("source=" + source + "\n").toUtf8());
    removeIfExists(marker);
    if (!QFile::rename(temp, marker)) throw FileSystemError(QStringLiteral("rename failed"), marker);
  } catch (...) {
    removeIfExists(temp);
    throw;
  }
  removeIfExists(temp);
}

// True when an earlier batch already holds this source version of the file.
bool alreadyRecorded(const QString& conflicts, const QString& relative, const Digest& source) {
  const QStringList batches = QDir(conflicts).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& batch : batches) {
    const QString copy = conflicts + "/" + batch + "/" + relative;
    if (!QFileInfo(copy).isFile()) continue;
    try {
      if (digestOf(copy) == source) return true;
    } catch (const FileSystemError&) {
      // An unreadable earlier copy does not count.
    }
  }
  return false;
}

std::optional<qint64> previousBatch(const QString& conflictsFile) {
  QFile file(conflictsFile);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto json = common::parseJson(file.readAll().toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  const auto it = json->find("batch");
  if (it == json->end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

}  // namespace

AppDataMigration::AppDataMigration(const common::Clock* clock) : clock_(clock ? clock : &common::systemClock()) {}

QString AppDataMigration::ensureHistoryDirectory(const QString& base) const {
  const QString source = QDir::cleanPath(base + "/Quorvel/history");
  const QString target = QDir::cleanPath(base + "/Tolvane/history");
  if (!common::makePrivatePath(target)) throw FileSystemError(QStringLiteral("cannot create folder"), target);
  if (!QFileInfo(source).isDir()) return target;
  if (QFileInfo::exists(QDir(target).filePath(kMarker))) return target;

  const qint64 batch = clock_->wallMicros();
  const QString conflictsFolder = QDir(target).filePath(kConflictsFolder);
  QStringList conflicts;
  bool copiedConflict = false;
  QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QFileInfo info(file);
    if (!info.isFile() || info.isSymLink()) continue;
    const QString relative = QDir(source).relativeFilePath(file);
    const QString destination = QDir(target).filePath(relative);
    if (!common::makePrivatePath(QFileInfo(destination).path())) {
      throw FileSystemError(QStringLiteral("cannot create folder"), QFileInfo(destination).path());
    }
    if (!QFileInfo::exists(destination)) {
      copyAndVerify(file, destination);
      continue;
    }
    bool equal = false;
    try {
      verify(file, destination);
      equal = true;
    } catch (const FileSystemError&) {
    }
    if (equal) continue;
    conflicts.append(relative);
    if (alreadyRecorded(conflictsFolder, relative, digestOf(file))) continue;
    copyAndVerify(file, conflictsFolder + "/" + QString::number(batch) + "/" + relative);
    copiedConflict = true;
  }

  const QString conflictsFile = QDir(target).filePath(kConflictsFile);
  if (!conflicts.isEmpty()) {
    // With nothing new to copy, the listing keeps naming the batch that holds the copies.
    const qint64 listed = copiedConflict ? batch : previousBatch(conflictsFile).value_or(batch);
    common::Json list = common::Json::array();
    for (const QString& c : conflicts) list.push_back(c.toStdString());
    const common::Json json = {{"source", source.toStdString()}, {"conflicts", list}, {"batch", listed}};
    writeFlushed(conflictsFile, QByteArray::fromStdString(common::writeJson(json)));
    return target;
  }
  removeIfExists(conflictsFile);
  writeMarker(target, source);
  return target;
}

}  // namespace app
