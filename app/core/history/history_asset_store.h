#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "app/core/history/history_record.h"

namespace app {

// Image files of history records under a controlled root: <root>/<recordId>/<role>-<uuid>.png, written
// through <root>/.tmp and verified by length and SHA-256. Folders it creates are 0700 and files
// 0600: captures are the user's alone. Roots that were used earlier stay known by
// location id, so files written there keep resolving after the root moves. Thread-safe; every call is
// blocking file work meant for a worker thread.
class HistoryAssetStore {
 public:
  explicit HistoryAssetStore(std::optional<QString> configuredRoot, QString defaultRoot);
  virtual ~HistoryAssetStore() = default;

  // Takes the configured root or the default root; returns the root used.
  QString initialize();
  // locationId overrides the derived id (used when the derived id is already held by another root).
  void setRootPath(const QString& path, const std::optional<QString>& locationId = std::nullopt);
  void addKnownRoot(const QString& locationId, const QString& rootPath);

  std::optional<QString> currentRoot() const;
  std::optional<QString> currentLocationId() const;
  // Every root records may own files under: the current one and the earlier ones.
  std::vector<QString> knownRoots() const;
  static QString locationIdFor(const QString& absoluteRoot);

  HistoryAsset writeBytes(const QByteArray& bytes, const QString& recordId, HistoryAssetRole role);
  // Names a new file of the record without writing it, so that a journal can list the file
  // before it exists. Its digest and size are filled in by writePlanned.
  HistoryAsset planAsset(const QString& recordId, HistoryAssetRole role) const;
  void writePlanned(HistoryAsset& asset, const QByteArray& bytes);
  static QByteArray makeThumbnail(const QByteArray& bytes);

  std::optional<QString> resolveOwned(const HistoryAsset& asset) const;
  // As resolveOwned, but only for an existing file whose link-resolved path stays inside the root.
  std::optional<QString> resolveExistingOwned(const HistoryAsset& asset) const;
  std::optional<QByteArray> readOwned(const HistoryAsset& asset) const;
  bool deleteOwned(const HistoryAsset& asset);
  void cleanupOrphanTemps();
  void removeEmptyRecordDirectory(const QString& recordId);
  // Removes the files directly in the record's folder under the current root, then the folder.
  void clearRecordDirectory(const QString& recordId);

  static bool isWithin(const QString& root, const QString& candidate);
  static QString safeJoin(const QString& root, const QString& relative);

 protected:
  // Reads a just-written file back for verification.
  virtual QByteArray readBack(const QString& path);

 private:
  QString ensureDirectoryWithinRoot(const QString& root, const QString& child) const;
  std::optional<QString> rootFor(const QString& locationId) const;

  mutable std::mutex mutex_;
  std::optional<QString> configuredRoot_;
  QString defaultRoot_;
  std::optional<QString> root_;
  std::optional<QString> locationId_;
  std::map<QString, QString> roots_;
};

}  // namespace app
