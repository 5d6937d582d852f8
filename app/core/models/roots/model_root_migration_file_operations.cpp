#include "app/core/models/roots/model_root_migration_file_operations.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/roots/model_root_path_rules.h"
#include "common/json.h"

namespace app {

namespace fs = std::filesystem;

namespace {

using Failure = ModelRootMigrationFailure;

fs::path native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString fromNative(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

using Kind = MigrationItemKind;

Kind kindOf(const fs::file_status& status) {
  if (fs::is_symlink(status)) return Kind::link;
  if (fs::is_regular_file(status)) return Kind::file;
  if (fs::is_directory(status)) return Kind::folder;
  return Kind::other;
}

std::optional<Kind> kindAt(const QString& path) {
  std::error_code error;
  const auto status = fs::symlink_status(native(path), error);
  if (error || !fs::exists(status)) return std::nullopt;
  return kindOf(status);
}

struct Item {
  QString path;
  QString relativePath;
  Kind kind;
};

bool excluded(const QString& relativePath) {
  if (relativePath.endsWith(QLatin1String(kCopyingSuffix))) return true;
  const auto components = relativePath.split(QLatin1Char('/'));
  return std::any_of(components.begin(), components.end(), [](const QString& c) {
    return c == QLatin1String(".install.lock") || c == QLatin1String("transaction.lock") ||
           c == QLatin1String(kOwnedMarkerName);
  });
}

// Recursive listing without following links; platform errors pass as std::filesystem_error.
std::vector<Item> listTree(const QString& folder, bool skipExcluded = true) {
  std::vector<Item> items;
  const fs::path root = native(folder);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const QString relative = fromNative(it->path().lexically_relative(root));
    if (skipExcluded && excluded(relative)) continue;
    items.push_back({fromNative(it->path()), relative, kindOf(it->symlink_status())});
  }
  return items;
}

bool isFolder(const QString& path) { return kindAt(path) == Kind::folder; }

void removeTree(const QString& path) {
  std::error_code error;
  fs::remove_all(native(path), error);
  if (error) throw fs::filesystem_error("cannot delete", native(path), error);
}

void renameOrThrow(const QString& from, const QString& to) {
  std::error_code error;
  fs::rename(native(from), native(to), error);
  if (error) throw fs::filesystem_error("cannot rename", native(from), native(to), error);
}

void makeFolders(const QString& path) {
  std::error_code error;
  fs::create_directories(native(path), error);
  if (error) throw fs::filesystem_error("cannot create folder", native(path), error);
}

// Runs on a worker: the copy of a large model must not stall the event loop.
bool copyFlushed(const QString& source, const QString& destination) {
  std::error_code error;
  if (!fs::copy_file(native(source), native(destination), fs::copy_options::overwrite_existing, error)) return false;
  const int fd = ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::map<QString, ModelFileFingerprint> expectedFiles(const ModelRootMigrationJournal& journal) {
  std::map<QString, ModelFileFingerprint> expected;
  for (const auto& entry : journal.sourceEntries) {
    const QString prefix = entry.destinationRelativePath.trimmed();
    for (const auto& fingerprint : entry.fingerprints) {
      const QString key = prefix.isEmpty() || prefix == QLatin1String(".")
                              ? fingerprint.relativePath
                              : QDir::cleanPath(prefix + QLatin1Char('/') + fingerprint.relativePath);
      expected[key] = fingerprint;
    }
  }
  return expected;
}

QString setAsidePath(const ModelRootMigrationJournal& journal) {
  return journal.target + QLatin1String(kSetAsideInfix) + journal.transactionId;
}

}  // namespace

std::optional<qint64> defaultFreeSpace(const QString& path) {
  // The nearest existing folder decides the volume: the target usually does not exist yet.
  QString probe = normalisedAbsolutePath(path);
  while (!QFileInfo::exists(probe) && probe != QLatin1String("/")) probe = QFileInfo(probe).path();
  struct statvfs info {};
  if (::statvfs(QFile::encodeName(probe).constData(), &info) != 0) return std::nullopt;
  return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool hasOwnedMarker(const QString& folder, const QString& transactionId) {
  QFile file(QDir(folder).filePath(QLatin1String(kOwnedMarkerName)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto marker = common::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!marker || !marker->is_object()) return false;
  const auto schema = marker->find("schema");
  const auto id = marker->find("transactionId");
  return schema != marker->end() && schema->is_number_integer() && *schema == 1 && id != marker->end() &&
         id->is_string() && QString::fromStdString(id->get<std::string>()) == transactionId;
}

void writeOwnedMarker(const QString& folder, const ModelRootMigrationJournal& journal) {
  makeFolders(folder);
  common::Json marker = common::Json::object();
  marker["schema"] = 1;
  marker["transactionId"] = journal.transactionId.toStdString();
  marker["target"] = journal.target.toStdString();
  const QByteArray bytes = QByteArray::fromStdString(common::writeJson(marker));
  const QString path = QDir(folder).filePath(QLatin1String(kOwnedMarkerName));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush() ||
      ::fsync(file.handle()) != 0)
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}

void removeOwnedMarker(const QString& folder, const QString& transactionId) {
  if (!hasOwnedMarker(folder, transactionId)) return;
  const QString path = QDir(folder).filePath(QLatin1String(kOwnedMarkerName));
  if (!QFile::remove(path)) throw std::runtime_error(("cannot delete " + path).toStdString());
}

bool hasEntries(const QString& folder) {
  return fs::directory_iterator(native(folder)) != fs::directory_iterator();
}

void pruneEmptyDirectories(const QString& folder) {
  if (!isFolder(folder)) return;
  std::vector<QString> folders;
  for (const auto& item : listTree(folder, false))
    if (item.kind == Kind::folder) folders.push_back(item.path);
  std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  folders.push_back(folder);
  for (const auto& path : folders)
    if (isFolder(path) && !hasEntries(path)) {
      std::error_code error;
      fs::remove(native(path), error);
      if (error) throw fs::filesystem_error("cannot delete folder", native(path), error);
    }
}

std::optional<MigrationItemKind> migrationItemKind(const QString& path) { return kindAt(path); }

qint64 stagedBytes(const QString& staging) {
  if (!isFolder(staging)) return 0;
  qint64 bytes = 0;
  for (const auto& item : listTree(staging, false))
    if (item.kind == Kind::file && !item.path.endsWith(QLatin1String(kOwnedMarkerName))) bytes += QFileInfo(item.path).size();
  return bytes;
}

bool sameFingerprints(const std::vector<ModelFileFingerprint>& a, const std::vector<ModelFileFingerprint>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.relativePath == y.relativePath && x.bytes == y.bytes && x.sha256 == y.sha256;
  });
}

QString entryDestination(const QString& root, const ModelRootMigrationSourceEntry& entry) {
  const QString relative = entry.destinationRelativePath.trimmed();
  if (relative.isEmpty() || relative == QLatin1String(".")) return root;
  return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

QCoro::Task<std::vector<ModelFileFingerprint>> ModelRootMigrationFileOperations::fingerprintDirectory(QString folder) {
  std::vector<ModelFileFingerprint> fingerprints;
  if (!kindAt(folder)) co_return fingerprints;
  for (const auto& item : listTree(folder)) {
    if (item.kind == Kind::link) throw ModelRootMigrationException(Failure::sourceIsLink, item.path);
    if (item.kind != Kind::file) continue;
    const auto digest = co_await verifier_.digestFile(item.path);
    if (!digest) throw ModelRootMigrationException(Failure::verificationFailed, item.path);
    fingerprints.push_back({item.relativePath, digest->size, digest->sha256});
  }
  std::sort(fingerprints.begin(), fingerprints.end(),
            [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
  co_return fingerprints;
}

QCoro::Task<bool> ModelRootMigrationFileOperations::filesEqual(QString a, QString b) {
  const QFileInfo first(a);
  const QFileInfo second(b);
  if (!first.exists() || !second.exists() || first.size() != second.size()) co_return false;
  const auto left = co_await verifier_.digestFile(a);
  const auto right = co_await verifier_.digestFile(b);
  co_return left && right && *left == *right;
}

QCoro::Task<void> ModelRootMigrationFileOperations::resetOwnedStaging(ModelRootMigrationJournal journal) {
  if (!kindAt(journal.staging)) co_return;
  if (!hasOwnedMarker(journal.staging, journal.transactionId))
    throw ModelRootMigrationException(Failure::destinationConflict, journal.staging);
  removeTree(journal.staging);
  point("staging.reset");
}

QCoro::Task<void> ModelRootMigrationFileOperations::copySources(ModelRootMigrationJournal journal) {
  writeOwnedMarker(journal.staging, journal);
  for (const auto& entry : journal.sourceEntries)
    if (kindAt(entry.sourcePath)) co_await copyDirectoryContents(entry.sourcePath, entryDestination(journal.staging, entry));
}

QCoro::Task<void> ModelRootMigrationFileOperations::copyDirectoryContents(QString source, QString destination) {
  makeFolders(destination);
  for (const auto& item : listTree(source)) {
    const QString target = QDir(destination).filePath(item.relativePath);
    if (item.kind == Kind::link) throw ModelRootMigrationException(Failure::sourceIsLink, item.path);
    if (item.kind == Kind::folder) {
      makeFolders(target);
      continue;
    }
    if (item.kind != Kind::file) throw ModelRootMigrationException(Failure::copyFailed, item.path);
    makeFolders(QFileInfo(target).path());
    if (kindAt(target)) {
      const bool equal = co_await filesEqual(item.path, target);
      if (equal) continue;
      throw ModelRootMigrationException(Failure::destinationConflict, target);
    }
    co_await copyOneFile(item.path, target);
  }
}

QCoro::Task<void> ModelRootMigrationFileOperations::copyOneFile(QString source, QString destination) {
  const QString temporary = destination + QLatin1String(kCopyingSuffix);
  try {
    if (QFile::exists(temporary) && !QFile::remove(temporary))
      throw std::runtime_error(("cannot delete " + temporary).toStdString());
    const bool copied = co_await QtConcurrent::run(copyFlushed, source, temporary);
    if (!copied) throw std::runtime_error(("cannot copy " + source + " to " + temporary).toStdString());
    point("copy.partial");
    const bool equal = co_await filesEqual(source, temporary);
    if (!equal) throw ModelRootMigrationException(Failure::verificationFailed, source);
    renameOrThrow(temporary, destination);
  } catch (const ModelRootMigrationException&) {
    QFile::remove(temporary);
    throw;
  } catch (...) {
    QFile::remove(temporary);
    throw ModelRootMigrationException(Failure::copyFailed, source, std::current_exception());
  }
  point("copy.file");
}

QCoro::Task<bool> ModelRootMigrationFileOperations::verifySources(ModelRootMigrationJournal journal) {
  for (const auto& entry : journal.sourceEntries) {
    const auto now = co_await fingerprintDirectory(entry.sourcePath);
    if (!sameFingerprints(now, entry.fingerprints)) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> ModelRootMigrationFileOperations::matchesFingerprints(QString folder, ModelRootMigrationJournal journal) {
  const auto expected = expectedFiles(journal);
  std::map<QString, ModelFileFingerprint> actual;
  const auto listed = co_await fingerprintDirectory(folder);
  for (const auto& fingerprint : listed) actual[fingerprint.relativePath] = fingerprint;
  if (expected.size() != actual.size()) co_return false;
  for (const auto& [key, fingerprint] : expected) {
    const auto found = actual.find(key);
    if (found == actual.end() || found->second.bytes != fingerprint.bytes || found->second.sha256 != fingerprint.sha256)
      co_return false;
  }
  co_return true;
}

QCoro::Task<bool> ModelRootMigrationFileOperations::verifyStaging(ModelRootMigrationJournal journal) {
  if (!isFolder(journal.staging)) co_return false;
  const bool matches = co_await matchesFingerprints(journal.staging, journal);
  co_return matches;
}

QCoro::Task<bool> ModelRootMigrationFileOperations::verifyTarget(ModelRootMigrationJournal journal) {
  const bool afterCommit = journal.phase == ModelRootMigrationPhase::committed ||
                           journal.phase == ModelRootMigrationPhase::cleanupPending ||
                           journal.phase == ModelRootMigrationPhase::done;
  if (!isFolder(journal.target) || !(afterCommit || hasOwnedMarker(journal.target, journal.transactionId))) co_return false;
  const bool matches = co_await matchesFingerprints(journal.target, journal);
  co_return matches;
}

void ModelRootMigrationFileOperations::removeSetAside(const ModelRootMigrationJournal& journal) {
  removeTree(setAsidePath(journal));
}

QCoro::Task<void> ModelRootMigrationFileOperations::promote(ModelRootMigrationJournal journal) {
  if (!isFolder(journal.staging)) throw ModelRootMigrationException(Failure::verificationFailed);
  const auto targetKind = kindAt(journal.target);
  if (targetKind == Kind::link) throw ModelRootMigrationException(Failure::targetIsLink, journal.target);
  if (targetKind == Kind::folder && hasEntries(journal.target) && !hasOwnedMarker(journal.target, journal.transactionId))
    throw ModelRootMigrationException(Failure::targetNotEmpty, journal.target);
  makeFolders(QFileInfo(journal.target).path());
  const QString setAside = setAsidePath(journal);
  try {
    if (targetKind) {
      removeTree(setAside);
      renameOrThrow(journal.target, setAside);
      point("promote.setAside");
    }
    renameOrThrow(journal.staging, journal.target);
    point("promote.renamed");
    removeTree(setAside);
  } catch (...) {
    if (!kindAt(journal.target) && kindAt(setAside)) renameOrThrow(setAside, journal.target);
    throw;
  }
  co_return;
}

QCoro::Task<void> ModelRootMigrationFileOperations::cleanupSources(ModelRootMigrationJournal journal) {
  for (const auto& entry : journal.sourceEntries) {
    if (!kindAt(entry.sourcePath)) continue;
    std::map<QString, ModelFileFingerprint> now;
    const auto current = co_await fingerprintDirectory(entry.sourcePath);
    for (const auto& fingerprint : current) now[fingerprint.relativePath] = fingerprint;
    for (const auto& recorded : entry.fingerprints) {
      // A recorded file already gone was deleted by a clean-up that stopped half-way; the
      // committed target holds its verified copy.
      const auto found = now.find(recorded.relativePath);
      if (found == now.end()) continue;
      if (found->second.bytes != recorded.bytes || found->second.sha256 != recorded.sha256)
        throw ModelRootMigrationException(Failure::sourceChanged, QDir(entry.sourcePath).filePath(recorded.relativePath));
    }
    for (const auto& recorded : entry.fingerprints) {
      const QString path = QDir(entry.sourcePath).filePath(recorded.relativePath);
      if (QFile::exists(path) && !QFile::remove(path)) throw std::runtime_error(("cannot delete " + path).toStdString());
      point("cleanup.file");
    }
    pruneEmptyDirectories(entry.sourcePath);
  }
}

}  // namespace app
