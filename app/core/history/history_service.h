#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_color_search.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "app/core/history/history_save_request.h"
#include "app/core/history/history_semantic_index.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/serial_queue.h"

namespace app {

class AiChatStore;
class HistoryAssetStore;
class HistoryDatabase;
struct HistoryQueryRows;
class HistorySearchEngine;

// Content of a record to create.
struct HistoryRecordDraft {
  std::optional<QString> recordId;
  HistoryRecord fields;  // parentRecordId .. moduleStateJson are used; id, revisions, states and times are not
};

struct HistoryArchiveInput {
  HistoryRecordDraft draft;
  std::optional<QByteArray> originalBytes;
  std::optional<QByteArray> renderedBytes;
  QString operationKind = QStringLiteral("archive");  // or "copy"
};

// A save request and its picture's bytes in; the picture with the request's marks drawn in, or none
// when there is nothing to draw. Runs on a worker thread; a throw says why the marks could not be
// drawn (the picture is then stored as its own rendered file).
using HistoryMarkRenderer = std::function<std::optional<QByteArray>(const HistorySaveRequest& request, const QByteArray& picture)>;

// What the service is made with. The history folder is the settings core's `ensureHistoryDirectory`
// of the application-support folder (which also brings over the earlier product's history); the
// asset root is the preference "history.rootPath", or "assets" in the history folder.
struct HistoryServiceConfig {
  QString applicationSupportDirectory;
  // A history folder opened as it is, without the migration: for tools that inspect one folder.
  std::optional<QString> historyDirectory;
  std::optional<Prefs> prefs;  // none: no configured root
  const common::Clock* clock = &common::systemClock();
  HistorySemanticFactories semantic;  // none: an indexer that is never ready, nothing queued
  // Which files a save request may name as its input; the history root is always allowed. The
  // engine's one rule, shared with its other readers of named files; none: only the history root
  // and the files allowed with allowInputFile.
  std::shared_ptr<InputFileRule> inputRule;
  // The AI chat store on the service's database; without one the chat operations fail
  // with "HistoryService 未初始化".
  std::function<std::unique_ptr<AiChatStore>(HistoryDatabase&)> makeAiChatStore;
  // Draws a save request's marks over its picture for the record's rendered file and thumbnail.
  HistoryMarkRenderer renderMarks;
  // Called at named steps of multi-step writes ("archive.recordInserted", ...); lets tests stop the
  // process at a precise point. Runs on the worker thread.
  std::function<void(const char* step)> checkpoint;
};

// The main window's single entry to the capture history. Every async operation returns on the calling
// thread's loop; database and file work runs on one worker thread; every write goes through one queue.
class HistoryService {
 public:
  explicit HistoryService(HistoryServiceConfig config);
  ~HistoryService();
  HistoryService(const HistoryService&) = delete;
  HistoryService& operator=(const HistoryService&) = delete;

  // Starts the service once; the models root goes to the semantic indexer. Later calls wait for the
  // running start or return at once.
  QCoro::Task<void> initialize(std::optional<QString> modelsRoot = std::nullopt);
  QCoro::Task<void> ensureReady();
  // Receives every index progress; set before initialize (the main window broadcasts "history.changed").
  void setIndexProgressListener(HistoryIndexProgressListener listener) { onIndexProgress_ = std::move(listener); }
  void dispose();
  bool isReady() const { return ready_; }
  // True when start-up recovery had to set journal rows aside; they are retried at the next start.
  bool isDegraded() const { return !setAsideOperations_.empty(); }
  const std::vector<QString>& setAsideOperations() const { return setAsideOperations_; }

  QCoro::Task<HistoryRecord> archive(const HistoryArchiveInput& input);
  // An input file outside the capture folders, the history root and the allowed files is refused.
  QCoro::Task<HistoryRecord> archiveRequest(HistorySaveRequest request);
  // A file the user chose (an opened image): save requests may name it as their input.
  void allowInputFile(const QString& path);
  QCoro::Task<HistoryQueryResult> query(const HistoryQuery& query);
  QCoro::Task<std::optional<HistoryRecord>> findRecord(const QString& id);
  QCoro::Task<HistoryRecord> requireRecord(const QString& id);
  std::optional<QString> originalAssetPath(const HistoryRecord& record) const;
  QCoro::Task<void> deleteRecords(const std::vector<QString>& ids);
  QCoro::Task<void> clearAll();
  QCoro::Task<QString> setRootPath(const QString& folder);

  QCoro::Task<std::optional<HistoryRecord>> claimPendingOcr();
  QCoro::Task<HistoryRecord> completeOcr(const QString& id, const QString& text);
  QCoro::Task<void> failOcr(const QString& id);
  QCoro::Task<void> releaseOcr(const QString& id);

  // The chat store kept in the history database; none before start or when none is made. Its work
  // runs in the write queue.
  AiChatStore* aiChatStore() { return aiChatStore_.get(); }

  // Coroutine bodies here never hold lambdas that capture objects by value: GCC 12 copies such
  // captures of frame variables without their copy constructor. Work is bound with std::bind_front.
  QCoro::Task<void> cancelSemanticIndex();
  QCoro::Task<void> retrySemanticIndex();
  QCoro::Task<void> rebuildSemanticIndex();

  // Runs blocking work in the write queue, one action at a time; a failure reaches only its caller.
  template <class F>
  auto write(F work) -> QCoro::Task<std::invoke_result_t<F>>;

  HistoryDatabase* database() { return database_.get(); }
  HistoryAssetStore* assetStore() { return assetStore_.get(); }

 private:
  QCoro::Task<void> initializeOnce(std::optional<QString> modelsRoot);
  void initializeBlocking(std::optional<QString> configuredRoot);
  void makeSemanticParts(const std::optional<QString>& modelsRoot);
  static QCoro::Task<void> prepareSemanticModel(std::shared_ptr<HistorySemanticIndexer> indexer,
                                                std::weak_ptr<HistorySearchEngine> engine);
  void step(const char* name) const;
  void enqueueForIndex(const QString& recordId);

  HistoryRecord archiveBlocking(const HistoryArchiveInput& input);
  HistoryRecord saveRecordUpdateBlocking(const HistoryRecord& merged, std::int64_t expectedRevision,
                                         const std::optional<QByteArray>& original,
                                         const std::optional<QByteArray>& rendered);
  // A new file of a record: named (and journalled) before its bytes are written.
  struct StagedFile {
    HistoryAsset asset;
    QByteArray bytes;
  };
  // Writes planned files in order, stopping at `firstWrittenStep` after the first; removes them all
  // when one fails.
  std::vector<HistoryAsset> writeStaged(std::vector<StagedFile>& files, const char* firstWrittenStep);
  std::optional<std::vector<HistoryAsset>> stageAssetReplacement(
      const HistoryRecord& record, const std::optional<QByteArray>& original, const std::optional<QByteArray>& rendered,
      const std::function<void(const std::vector<HistoryAsset>&)>& journal);
  void deleteRecordsBlocking(const std::vector<QString>& ids);
  QString setRootPathBlocking(const QString& absolute);
  // What a query needs of the semantic side, read on the loop before the worker runs it.
  struct SemanticView {
    HistorySemanticStatus status = HistorySemanticStatus::unavailable;
    HistoryIndexProgress progress;
    std::optional<std::vector<float>> queryVector;
  };
  struct QueryAnswer {
    HistoryQueryResult result;
    std::vector<QString> stale;  // records met without a current embedding
  };
  QueryAnswer queryBlocking(const HistoryQuery& query, const SemanticView& semantic);
  // A smart text query ranked from the database's in-memory entries; none when it has none to give.
  std::optional<QueryAnswer> querySmartFromEntries(const HistoryQuery& query, const SemanticView& semantic);
  HistoryQueryResult querySimilarColors(const HistoryQuery& query, const HistoryColorSearch::Resolved& resolved,
                                        const SemanticView& semantic);
  // Every record the query matches without its text filter, 200 per statement; no cursor.
  HistoryQueryRows loadAll(HistoryQuery query);
  void resolvePaths(std::vector<HistoryRecord>& records) const;
  HistoryQueryResult withStatus(HistoryQueryResult result, const SemanticView& semantic);

  HistoryServiceConfig config_;
  QThreadPool pool_;
  std::shared_ptr<InputFileRule> inputRule_;
  common::SerialQueue writeQueue_;
  common::SerialQueue startQueue_;
  std::unique_ptr<HistoryDatabase> database_;
  std::unique_ptr<HistoryAssetStore> assetStore_;
  std::unique_ptr<AiChatStore> aiChatStore_;
  HistoryIndexProgressListener onIndexProgress_;
  std::shared_ptr<HistorySemanticIndexer> semanticIndexer_;
  std::unique_ptr<HistoryIndexCoordinator> indexCoordinator_;
  std::shared_ptr<HistorySearchEngine> searchEngine_;
  std::vector<QString> setAsideOperations_;
  bool ready_ = false;
};

}  // namespace app

#include "app/core/history/history_service_write.h"
