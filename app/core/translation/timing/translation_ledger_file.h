#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/expected.h"
#include "common/json.h"

namespace app {


// What a ledger file held: its admitted lines in file order (an object with a usable requestId
// each), how many bytes it has, whether it ends in a complete line, and where an unreadable file
// was set aside.
struct TranslationLedgerFileContent {
  std::vector<common::Json> lines;
  qint64 bytes = 0;
  bool endsWithCompleteLine = true;
  std::optional<QString> setAsidePath;
};

// Blocking file steps of the ledger; it runs reads and rewrites off the event loop. The file is a log:
// a later line with the same entry key replaces an earlier one, so an entry is updated by
// appending it again, and only a compaction rewrites the file (into a temporary file renamed over
// it, so a failed write never leaves the ledger empty).
class TranslationLedgerFile {
 public:
  explicit TranslationLedgerFile(QString directory);

  const QString& directory() const { return directory_; }
  QString path() const;
  // The one earlier generation kept by rotate().
  QString rotatedPath() const;

  // A line that is not a JSON object is skipped. A file that exists but cannot be read is renamed
  // to "translation-timing.unreadable-<UTC time>.jsonl" and read as empty.
  TranslationLedgerFileContent read(qint64 wallMillis) const;
  // Removes the temporary files a rewrite leaves when the process is killed in the middle of it;
  // run once before the first read, when no rewrite of this ledger can be running.
  void removeLeftoverTemporaries() const;
  // Creates the folder when missing.
  common::Expected<void> ensureDirectory() const;
  common::Expected<void> replace(const QByteArray& content) const;
  // Moves the file to rotatedPath() (replacing an older generation) and writes `content` as the new file.
  common::Expected<void> rotate(const QByteArray& content) const;

 private:
  QString directory_;
};

// The format of the ledger's lines.

// The entry an event belongs to: requestId, U+0000, attemptId ("workflow" unless a non-empty
// text), U+0000 and the event name ("state" unless a non-empty text).
std::string translationLedgerEntryKey(const common::Json& event);

// The event's admitted pairs in order: admitted keys only, with null, text, finite number or
// boolean values, or, under the three token-list keys, lists of texts cut to their first 32.
// A number JSON cannot write (NaN, infinity) is dropped like any other value it cannot hold.
common::Json sanitizeTranslationLedgerEvent(common::Json event);

// A text with at least one character that is not white space.
bool isUsableLedgerRequestId(const common::Json& value);

}  // namespace app
