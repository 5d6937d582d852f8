#pragma once

#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/translation/timing/translation_ledger_file.h"
#include "common/async_event.h"
#include "common/clock.h"
#include "common/coded_failure.h"
#include "common/json.h"

namespace app {

// The timing ledger "translation-timing.jsonl" of the models root's diagnostics folder: one merged
// entry per request, attempt and event, kept in memory and in the file.
//
// Each record appends the merged entry as one line (a later line of a key replaces the earlier one
// when the file is read), so a record costs its own line, not a rewrite of every entry. Records that
// arrive while a write runs go out together in the next write. When the file would pass
// `rotationBytes` it is compacted from memory into a temporary file renamed over it; when even the
// compacted entries fill half the limit, the file becomes "translation-timing.1.jsonl" (replacing the
// older one) and the ledger carries on with the entries of the current write only. A line that is not
// a JSON object is skipped on load; a file that cannot be read is set aside under a time-stamped name.
class TranslationObservabilityLedger {
 public:
  static constexpr qint64 kDefaultRotationBytes = 5 * 1024 * 1024;

  explicit TranslationObservabilityLedger(QString directory, qint64 rotationBytes = kDefaultRotationBytes,
                                          const common::Clock& clock = common::systemClock());
  ~TranslationObservabilityLedger();
  TranslationObservabilityLedger(const TranslationObservabilityLedger&) = delete;
  TranslationObservabilityLedger& operator=(const TranslationObservabilityLedger&) = delete;

  // Completes once the event is merged and written (rethrowing the write's common::Error as
  // LedgerWriteError), or at once for an event without a usable "requestId".
  QCoro::Task<void> record(common::Json event);
  // The map {"requestId", "attemptId" (the fields' unless null, else id + ":" + name), "event"} with
  // every pair of `fields` after it; nothing for a blank id.
  QCoro::Task<void> recordTranslationEvent(QString requestId, QString eventName, common::Json fields);
  // The "rendered" event with the ten stage timings of `evidence` (null when absent).
  QCoro::Task<void> recordTranslationRendered(QString requestId, common::Json evidence);

  QString filePath() const { return file_.path(); }
  const TranslationLedgerFile& file() const { return file_; }
  // The merged entries in order.
  const std::vector<common::Json>& entries() const { return entries_; }

 private:
  struct Batch {
    QByteArray lines;
    std::vector<std::string> keys;
    common::AsyncEvent done;
    std::exception_ptr error;
  };

  QCoro::Task<void> ensureLoaded();
  QCoro::Task<void> load();
  QCoro::Task<void> writeLoop();
  common::Expected<void> appendNow(const QByteArray& lines);
  void store(const std::string& key, common::Json entry);
  QByteArray allLines() const;
  void keepOnly(const std::vector<std::string>& keys);

  TranslationLedgerFile file_;
  qint64 rotationBytes_;
  const common::Clock& clock_;
  std::vector<common::Json> entries_;
  std::vector<std::string> keys_;  // entries_[i] is stored under keys_[i]
  std::unordered_map<std::string, std::size_t> index_;
  bool loadStarted_ = false;
  common::AsyncEvent loaded_;
  std::shared_ptr<Batch> pending_;
  bool writing_ = false;
  qint64 fileBytes_ = 0;
  bool rewriteDue_ = false;  // the file lacks what memory holds (a failed write, a torn last line)
  // Open for appending between compactions: an append is one buffered write of its lines, no
  // fsync, so it runs on the loop; compactions, which sync, run on a worker.
  std::unique_ptr<QFile> appender_;
  std::shared_ptr<bool> alive_;
};

// A failed ledger write; what() says what failed and where.
class LedgerWriteError : public common::CodedFailure {
 public:
  explicit LedgerWriteError(const common::Error& error) : CodedFailure(error.code, error.message) {}
};

}  // namespace app
