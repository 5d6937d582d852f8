#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "common/json.h"

namespace app {

// Private, content-addressed copies of the files that stored chat messages attach: "files" holds
// <sha256>.<ext>, ".tmp" the staging copies. Every path derived from a stored entry must lie inside
// the root. Blocking; its caller runs it on the history's serialized write queue.
class AiAttachmentStore {
 public:
  static constexpr qint64 kDefaultMaxFileBytes = 256LL * 1024 * 1024;

  // `root` is made absolute at initialize. Files above `maxFileBytes` are refused, not copied.
  explicit AiAttachmentStore(QString root, qint64 maxFileBytes = kDefaultMaxFileBytes);
  // The application-support folder, then "Tolvane", "history", "ai_attachments".
  static QString defaultRoot(const QString& applicationSupportDirectory);

  // Sets the root, creates "files" and ".tmp", and empties ".tmp" of files a crash left.
  void initialize();
  const std::optional<QString>& root() const { return root_; }

  // A new entry naming the managed copy of the file its "path" names, or marked missing. A file
  // already named by matching managed keys (same copy, same size) is not hashed again. Read,
  // write and size errors throw; a failed copy leaves no staging file.
  common::Json materialize(const common::Json& entry) const;
  // A new entry whose "path" and "missing" reflect its managed copy.
  common::Json restore(const common::Json& entry) const;
  // Deletes every managed file whose path relative to the root is not referenced.
  void cleanupOrphans(const std::set<QString>& referencedRelativePaths) const;
  void cleanupTempFiles() const;

  // The absolute path of `relative` below the root; HistoryStateError when the store is not
  // initialised or the path leaves the root ("\" counts as a separator, as in stored Windows paths).
  QString safeJoin(const QString& relative) const;
  // "files/<name>" in the form stored entries and the reference list use.
  static QString normalizedRelativePath(const QString& relative);
  // The lower-cased extension when it is 1 to 8 letters or digits, else "bin".
  static QString safeExtension(const QString& path);
  // How many managed files this store has written.
  std::uint64_t writeCount() const { return writes_; }

 private:
  QString copyIntoStore(const QString& source, const QString& sha, const QString& ext) const;

  QString configuredRoot_;
  qint64 maxFileBytes_;
  std::optional<QString> root_;
  mutable std::uint64_t writes_ = 0;
};

}  // namespace app
