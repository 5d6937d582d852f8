#include "app/core/translation/timing/translation_observability_ledger.h"

#include <unordered_set>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/translation/timing/translation_ledger_file.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

namespace {

enum class WriteKind { append, replace, rotate };

// A compaction or a rotation; appends run on the loop.
common::Expected<void> runRewrite(const TranslationLedgerFile& file, WriteKind kind, const QByteArray& bytes) {
  return kind == WriteKind::rotate ? file.rotate(bytes) : file.replace(bytes);
}

// Futures are made outside the coroutines: GCC 12 destroys the captures of a lambda temporary
// inside a co_await expression twice.
QFuture<common::Expected<void>> startWrite(const TranslationLedgerFile& file, WriteKind kind, const QByteArray& bytes) {
  return QtConcurrent::run([file, kind, bytes] { return runRewrite(file, kind, bytes); });
}

// The first read of a start: what a killed rewrite left behind goes first.
QFuture<TranslationLedgerFileContent> startRead(const TranslationLedgerFile& file, qint64 wallMillis) {
  return QtConcurrent::run([file, wallMillis] {
    file.removeLeftoverTemporaries();
    return file.read(wallMillis);
  });
}

void appendLine(QByteArray& lines, const common::Json& entry) {
  const std::string line = common::writeJson(entry);
  lines.append(line.data(), static_cast<qsizetype>(line.size()));
  lines.append('\n');
}

constexpr const char* kRenderedTimings[] = {
    "dockClickToOcrServiceResultMs", "dockClickToWindowReadyMs", "windowReadyToOcrStartMs",
    "ocrServiceMs", "ocrResultToTranslationStartMs", "translationServiceMs",
    "dockClickToRenderedMs", "ocrServiceResultToTranslationStartMs", "translationResultToRenderedFrameMs",
    "dockOcrClickToTranslationRenderedMs"};

}  // namespace

TranslationObservabilityLedger::TranslationObservabilityLedger(QString directory, qint64 rotationBytes,
                                                               const common::Clock& clock)
    : file_(std::move(directory)),
      rotationBytes_(rotationBytes),
      clock_(clock),
      pending_(std::make_shared<Batch>()),
      alive_(std::make_shared<bool>(true)) {}

TranslationObservabilityLedger::~TranslationObservabilityLedger() { *alive_ = false; }

QCoro::Task<void> TranslationObservabilityLedger::record(common::Json event) {
  if (!event.is_object() || !isUsableLedgerRequestId(common::memberOrNull(event, "requestId"))) co_return;
  const std::string key = translationLedgerEntryKey(event);
  const std::shared_ptr<bool> alive = alive_;
  if (!loaded_.isSet()) co_await ensureLoaded();
  if (!*alive) co_return;

  const auto found = index_.find(key);
  common::Json requestId = event["requestId"];
  common::Json admitted = sanitizeTranslationLedgerEvent(std::move(event));
  common::Json entry;
  if (found == index_.end()) {
    entry = std::move(admitted);  // a new entry is the admitted event itself
  } else {
    entry = entries_[found->second];
    for (auto&& [name, value] : admitted.items()) entry[name] = std::move(value);
  }
  entry["requestId"] = std::move(requestId);
  const std::shared_ptr<Batch> batch = pending_;
  appendLine(batch->lines, entry);
  batch->keys.push_back(key);
  store(key, std::move(entry));

  if (!writing_) writeLoop();  // detached; it ends when no batch is waiting
  co_await batch->done.wait();
  if (batch->error) std::rethrow_exception(batch->error);
}

QCoro::Task<void> TranslationObservabilityLedger::recordTranslationEvent(QString requestId, QString eventName,
                                                                         common::Json fields) {
  if (requestId.trimmed().isEmpty()) co_return;
  const std::string id = requestId.toStdString();
  common::Json event{{"requestId", id}};
  const auto attempt = fields.is_object() ? fields.find("attemptId") : fields.end();
  event["attemptId"] = (fields.is_object() && attempt != fields.end() && !attempt->is_null())
                           ? *attempt
                           : common::Json(id + ":" + eventName.toStdString());
  event["event"] = eventName.toStdString();
  if (fields.is_object()) {
    for (const auto& [name, value] : fields.items()) event[name] = value;
  }
  co_await record(std::move(event));
}

QCoro::Task<void> TranslationObservabilityLedger::recordTranslationRendered(QString requestId, common::Json evidence) {
  const std::string id = requestId.toStdString();
  const bool isMap = evidence.is_object();
  const auto attempt = isMap ? evidence.find("attemptId") : evidence.end();
  common::Json event{{"requestId", id},
                     {"attemptId", isMap && attempt != evidence.end() && !attempt->is_null()
                                       ? *attempt
                                       : common::Json(id + ":rendered")},
                     {"event", "rendered"}};
  for (const char* timing : kRenderedTimings) event[timing] = isMap ? evidence.value(timing, common::Json()) : common::Json();
  co_await record(std::move(event));
}

QCoro::Task<void> TranslationObservabilityLedger::ensureLoaded() {
  if (!loadStarted_) {
    loadStarted_ = true;
    load();  // detached; every record, the first included, waits below in arrival order
  }
  co_await loaded_.wait();
}

QCoro::Task<void> TranslationObservabilityLedger::load() {
  const std::shared_ptr<bool> alive = alive_;
  QFuture<TranslationLedgerFileContent> reading = startRead(file_, clock_.wallMillis());
  TranslationLedgerFileContent content = co_await reading;
  if (!*alive) co_return;
  for (common::Json& line : content.lines) {
    const std::string key = translationLedgerEntryKey(line);
    store(key, std::move(line));
  }
  fileBytes_ = content.bytes;
  rewriteDue_ = !content.endsWithCompleteLine;
  if (content.setAsidePath)
    common::debugLog("translation", QStringLiteral("unreadable timing ledger set aside as ") + *content.setAsidePath);
  loaded_.set();
}

QCoro::Task<void> TranslationObservabilityLedger::writeLoop() {
  writing_ = true;
  const std::shared_ptr<bool> alive = alive_;
  while (!pending_->keys.empty()) {
    const std::shared_ptr<Batch> batch = std::exchange(pending_, std::make_shared<Batch>());
    WriteKind kind = WriteKind::append;
    QByteArray bytes = batch->lines;
    if (rewriteDue_ || fileBytes_ + bytes.size() > rotationBytes_) {
      kind = WriteKind::replace;
      bytes = allLines();
      if (bytes.size() > rotationBytes_ / 2) {
        kind = WriteKind::rotate;
        keepOnly(batch->keys);
        bytes = allLines();
      }
    }
    common::Expected<void> written;
    if (kind == WriteKind::append) {
      written = appendNow(bytes);
    } else {
      appender_.reset();  // the file is replaced: the next append opens the new one
      QFuture<common::Expected<void>> writing = startWrite(file_, kind, bytes);
      written = co_await writing;
      if (!*alive) co_return;
    }
    if (written) {
      fileBytes_ = kind == WriteKind::append ? fileBytes_ + bytes.size() : bytes.size();
      rewriteDue_ = false;
    } else {
      rewriteDue_ = true;
      batch->error = std::make_exception_ptr(LedgerWriteError(written.error()));
    }
    batch->done.set();
    if (!*alive) co_return;
  }
  writing_ = false;
}

common::Expected<void> TranslationObservabilityLedger::appendNow(const QByteArray& lines) {
  if (!appender_) {
    if (auto made = file_.ensureDirectory(); !made) return made;
    auto file = std::make_unique<QFile>(file_.path());
    // Unbuffered: each append is one write of its lines, with no copy into a buffer first.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      return common::Error{QStringLiteral("fileWriteFailed"),
                           QStringLiteral("could not open %1: %2").arg(file_.path(), file->errorString()), nullptr};
    appender_ = std::move(file);
  }
  if (appender_->write(lines) == lines.size()) return {};
  const QString reason = appender_->errorString();
  appender_.reset();
  return common::Error{QStringLiteral("fileWriteFailed"), QStringLiteral("could not append to %1: %2").arg(file_.path(), reason),
                       nullptr};
}

void TranslationObservabilityLedger::store(const std::string& key, common::Json entry) {
  const auto [found, inserted] = index_.try_emplace(key, entries_.size());
  if (inserted) {
    entries_.push_back(std::move(entry));
    keys_.push_back(key);
  } else {
    entries_[found->second] = std::move(entry);
  }
}

QByteArray TranslationObservabilityLedger::allLines() const {
  QByteArray content;
  for (const common::Json& entry : entries_) appendLine(content, entry);
  return content;
}

void TranslationObservabilityLedger::keepOnly(const std::vector<std::string>& batchKeys) {
  const std::unordered_set<std::string> keys(batchKeys.begin(), batchKeys.end());
  std::vector<common::Json> entries;
  std::vector<std::string> kept;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keys.contains(keys_[i])) continue;
    index.emplace(keys_[i], entries.size());
    entries.push_back(std::move(entries_[i]));
    kept.push_back(keys_[i]);
  }
  entries_ = std::move(entries);
  keys_ = std::move(kept);
  index_ = std::move(index);
}

}  // namespace app
