#include "app/core/history/history_asset_store.h"

#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "app/core/history/history_errors.h"
#include "common/crypto.h"
#include "common/private_path.h"
#include "common/uuid.h"

namespace app {
namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString normalized(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Link-resolved path; for a missing path, the resolved parent joined with the last part.
QString canonical(const QString& path) {
  const QFileInfo info(path);
  const QString resolved = info.canonicalFilePath();
  if (!resolved.isEmpty()) return resolved;
  return normalized(path);
}

void removeIfExists(const QString& path) {
  if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) QFile::remove(path);
}

}  // namespace

HistoryAssetStore::HistoryAssetStore(std::optional<QString> configuredRoot, QString defaultRoot)
    : configuredRoot_(std::move(configuredRoot)), defaultRoot_(std::move(defaultRoot)) {}

QString HistoryAssetStore::initialize() {
  const QString root = configuredRoot_.value_or(defaultRoot_);
  setRootPath(root);
  return *currentRoot();
}

QString HistoryAssetStore::locationIdFor(const QString& absoluteRoot) {
  QByteArray bytes;
  bytes.reserve(absoluteRoot.size());
  for (QChar unit : absoluteRoot) bytes.append(static_cast<char>(unit.unicode() & 0xFF));
  return common::sha256Hex(bytes).left(24);
}

bool HistoryAssetStore::isWithin(const QString& root, const QString& candidate) {
  const QString r = normalized(root);
  const QString c = normalized(candidate);
  if (c == r) return true;
  return c.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

QString HistoryAssetStore::safeJoin(const QString& root, const QString& relative) {
  const QString base = normalized(root);
  const QString joined = QDir::isAbsolutePath(relative) ? QDir::cleanPath(relative)
                                                         : QDir::cleanPath(base + QLatin1Char('/') + relative);
  if (!isWithin(base, joined)) throw HistoryStateError(QStringLiteral("History asset path escapes controlled root"));
  return joined;
}

QString HistoryAssetStore::ensureDirectoryWithinRoot(const QString& root, const QString& child) const {
  const QString folder = safeJoin(root, child);
  if (!common::makePrivatePath(folder)) {
    throw HistoryStateError(QStringLiteral("Cannot create history folder ") + folder);
  }
  if (!isWithin(canonical(root), canonical(folder))) {
    throw HistoryStateError(QStringLiteral("History directory escapes controlled root"));
  }
  return folder;
}

void HistoryAssetStore::setRootPath(const QString& path, const std::optional<QString>& locationId) {
  const QString absolute = QDir(path).absolutePath();
  if (!common::makePrivatePath(absolute)) throw HistoryStateError(QStringLiteral("Cannot create history folder ") + absolute);
  const QString id = locationId.value_or(locationIdFor(absolute));
  const QString temp = absolute + QStringLiteral("/.tmp");
  common::makePrivatePath(temp);
  if (!QFileInfo(temp).isDir() || !isWithin(canonical(absolute), canonical(temp))) {
    throw HistoryStateError(QStringLiteral("History temp directory escapes controlled root"));
  }
  std::lock_guard lock(mutex_);
  root_ = absolute;
  locationId_ = id;
  roots_[id] = absolute;
}

void HistoryAssetStore::addKnownRoot(const QString& locationId, const QString& rootPath) {
  std::lock_guard lock(mutex_);
  roots_[locationId] = QDir(rootPath).absolutePath();
}

std::optional<QString> HistoryAssetStore::currentRoot() const {
  std::lock_guard lock(mutex_);
  return root_;
}

std::optional<QString> HistoryAssetStore::currentLocationId() const {
  std::lock_guard lock(mutex_);
  return locationId_;
}

std::vector<QString> HistoryAssetStore::knownRoots() const {
  const std::lock_guard lock(mutex_);
  std::vector<QString> roots;
  for (const auto& [id, root] : roots_) roots.push_back(root);
  return roots;
}

std::optional<QString> HistoryAssetStore::rootFor(const QString& locationId) const {
  std::lock_guard lock(mutex_);
  const auto it = roots_.find(locationId);
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

QByteArray HistoryAssetStore::readBack(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw HistoryStateError(QStringLiteral("Cannot read back history asset %1: %2").arg(path, file.errorString()));
  }
  return file.readAll();
}

HistoryAsset HistoryAssetStore::planAsset(const QString& recordId, HistoryAssetRole role) const {
  const auto root = currentRoot();
  const auto locationId = currentLocationId();
  if (!root || !locationId) throw HistoryStateError(QStringLiteral("HistoryAssetStore is not initialized"));
  HistoryAsset asset;
  asset.id = common::uuidV4();
  asset.recordId = recordId;
  asset.locationId = *locationId;
  asset.role = role;
  asset.relativePath = recordId + QLatin1Char('/') + nameOf(role) + QLatin1Char('-') + common::uuidV4() +
                       QStringLiteral(".png");
  safeJoin(*root, asset.relativePath);  // refuses a record id that leaves the root
  return asset;
}

void HistoryAssetStore::writePlanned(HistoryAsset& asset, const QByteArray& bytes) {
  const auto root = rootFor(asset.locationId);
  if (!root) throw HistoryStateError(QStringLiteral("History asset location is unknown: ") + asset.locationId);
  ensureDirectoryWithinRoot(*root, asset.recordId);
  ensureDirectoryWithinRoot(*root, QStringLiteral(".tmp"));
  const QString finalPath = safeJoin(*root, asset.relativePath);
  const QString tempPath = safeJoin(*root, QStringLiteral(".tmp/") + common::uuidV4() + QStringLiteral(".png"));
  const QString expectedSha = common::sha256Hex(bytes);
  try {
    QFile temp(tempPath);
    if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) {
      throw HistoryStateError(QStringLiteral("Cannot create %1: %2").arg(tempPath, temp.errorString()));
    }
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0) {
      throw HistoryStateError(QStringLiteral("Cannot write %1: %2").arg(tempPath, temp.errorString()));
    }
    temp.close();
    if (!QFile::rename(tempPath, finalPath)) {
      throw HistoryStateError(QStringLiteral("Cannot move %1 to %2").arg(tempPath, finalPath));
    }
    const QByteArray read = readBack(finalPath);
    if (read.size() != bytes.size() || common::sha256Hex(read) != expectedSha) {
      throw HistoryStateError(QStringLiteral("History asset verification failed"));
    }
  } catch (...) {
    removeIfExists(finalPath);
    removeIfExists(tempPath);
    throw;
  }
  removeIfExists(tempPath);
  asset.sha256 = expectedSha;
  asset.byteSize = bytes.size();
}

HistoryAsset HistoryAssetStore::writeBytes(const QByteArray& bytes, const QString& recordId, HistoryAssetRole role) {
  HistoryAsset asset = planAsset(recordId, role);
  writePlanned(asset, bytes);
  return asset;
}

QByteArray HistoryAssetStore::makeThumbnail(const QByteArray& bytes) {
  QImage image;
  if (!image.loadFromData(bytes) || image.isNull()) return bytes;
  const QSize target = image.width() >= image.height()
                           ? QSize(480, std::max(1, qRound(image.height() * 480.0 / image.width())))
                           : QSize(std::max(1, qRound(image.width() * 480.0 / image.height())), 480);
  const QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  scaled.save(&buffer, "PNG");
  return png;
}

std::optional<QString> HistoryAssetStore::resolveOwned(const HistoryAsset& asset) const {
  const auto root = rootFor(asset.locationId);
  if (!root) return std::nullopt;
  try {
    return safeJoin(*root, asset.relativePath);
  } catch (const HistoryStateError&) {
    return std::nullopt;
  }
}

std::optional<QString> HistoryAssetStore::resolveExistingOwned(const HistoryAsset& asset) const {
  const auto path = resolveOwned(asset);
  const auto root = rootFor(asset.locationId);
  if (!path || !root || !QFileInfo::exists(*path)) return std::nullopt;
  const QString resolved = QFileInfo(*path).canonicalFilePath();
  if (resolved.isEmpty() || !isWithin(canonical(*root), resolved)) return std::nullopt;
  return path;
}

std::optional<QByteArray> HistoryAssetStore::readOwned(const HistoryAsset& asset) const {
  const auto path = resolveExistingOwned(asset);
  if (!path) return std::nullopt;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool HistoryAssetStore::deleteOwned(const HistoryAsset& asset) {
  const auto path = resolveOwned(asset);
  if (!path) return false;
  const QFileInfo info(*path);
  if (!info.exists() && !info.isSymLink()) return true;
  const auto root = rootFor(asset.locationId);
  if (!root) return false;
  // A dangling link has no resolved path: it cannot be shown to stay inside the root.
  const QString resolved = info.canonicalFilePath();
  if (resolved.isEmpty() || !isWithin(canonical(*root), resolved) ||
      !isWithin(canonical(*root), canonical(info.absolutePath()))) {
    throw HistoryStateError(QStringLiteral("History asset resolves outside controlled root"));
  }
  if (!QFile::remove(*path)) {
    throw HistoryStateError(QStringLiteral("Cannot delete history asset ") + *path);
  }
  return true;
}

void HistoryAssetStore::cleanupOrphanTemps() {
  const auto root = currentRoot();
  if (!root) return;
  const QDir temp(*root + QStringLiteral("/.tmp"));
  if (!temp.exists()) return;
  for (const QFileInfo& entry : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (!QFile::remove(entry.absoluteFilePath())) {
      throw HistoryStateError(QStringLiteral("Cannot delete orphan temporary file ") + entry.absoluteFilePath());
    }
  }
}

void HistoryAssetStore::removeEmptyRecordDirectory(const QString& recordId) {
  const auto root = currentRoot();
  if (!root) return;
  const QString folder = safeJoin(*root, recordId);
  if (folder == normalized(*root)) return;
  const QFileInfo info(folder);
  if (!info.exists()) return;
  if (!isWithin(canonical(*root), canonical(folder)) || info.isSymLink()) {
    throw HistoryStateError(QStringLiteral("History record directory resolves outside root"));
  }
  QDir dir(folder);
  if (dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
    QDir().rmdir(folder);
  }
}


void HistoryAssetStore::clearRecordDirectory(const QString& recordId) {
  const auto root = currentRoot();
  if (!root || recordId.isEmpty()) return;
  const QString folder = safeJoin(*root, recordId);
  if (folder == normalized(*root)) return;
  const QFileInfo info(folder);
  if (!info.exists()) return;
  if (info.isSymLink() || !isWithin(canonical(*root), canonical(folder))) {
    throw HistoryStateError(QStringLiteral("History record directory resolves outside root"));
  }
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                                           QDir::NoDotAndDotDot)) {
    QFile::remove(entry.absoluteFilePath());
  }
  removeEmptyRecordDirectory(recordId);
}

}  // namespace app
