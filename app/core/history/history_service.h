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
#include "common/clock.h"
#include "common/json.h"
#include "common/serial_queue.h"

namespace app {

class AiChatStore;
class HistoryAssetStore;
class HistoryDatabase;
class HistorySearchEngine;
class HistorySemanticIndex;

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

// Where the service keeps its files and what it reads from the preferences. The settings issue will
// supply these from ensureHistoryDirectory and the preference store.
struct HistoryServiceConfig {
  QString historyDirectory;                 // holds history.db; default asset root is <this>/assets
  std::optional<QString> configuredRoot;    // preference "history.rootPath"
  const common::Clock* clock = &common::systemClock();
  std::function<std::unique_ptr<HistorySemanticIndex>(HistoryDatabase&)> makeSemanticIndex;
  std::function<std::unique_ptr<AiChatStore>(HistoryDatabase&)> makeAiChatStore;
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

  QCoro::Task<void> initialize();
  QCoro::Task<void> ensureReady();
  void dispose();
  bool isReady() const { return ready_; }
  // True when start-up recovery had to set journal rows aside; they are retried at the next start.
  bool isDegraded() const { return !setAsideOperations_.empty(); }
  const std::vector<QString>& setAsideOperations() const { return setAsideOperations_; }

  QCoro::Task<HistoryRecord> archive(const HistoryArchiveInput& input);
  QCoro::Task<HistoryRecord> archivePayload(const common::Json& payload);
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

  QCoro::Task<void> aiChatSave(const common::Json& conversation);
  QCoro::Task<std::vector<common::Json>> aiChatLoad();
  QCoro::Task<void> aiChatDelete(const QString& id);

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
  QCoro::Task<void> initializeOnce();
  void initializeBlocking();
  void step(const char* name) const;
  void enqueueForIndex(const QString& recordId);

  HistoryRecord archiveBlocking(const HistoryArchiveInput& input);
  HistoryRecord saveRecordUpdateBlocking(const HistoryRecord& merged, std::int64_t expectedRevision,
                                         const std::optional<QByteArray>& original,
                                         const std::optional<QByteArray>& rendered);
  std::optional<std::vector<HistoryAsset>> stageAssetReplacement(const HistoryRecord& record,
                                                                 const std::optional<QByteArray>& original,
                                                                 const std::optional<QByteArray>& rendered);
  void deleteRecordsBlocking(const std::vector<QString>& ids);
  QString setRootPathBlocking(const QString& absolute);
  void aiChatSaveBlocking(const common::Json& conversation);
  void aiChatDeleteBlocking(const QString& id);
  HistoryQueryResult queryBlocking(const HistoryQuery& query);
  HistoryQueryResult querySimilarColors(const HistoryQuery& query, const HistoryColorSearch::Resolved& resolved);
  std::vector<HistoryRecord> loadAll(HistoryQuery query);
  void resolvePaths(std::vector<HistoryRecord>& records) const;
  HistoryQueryResult withStatus(HistoryQueryResult result);

  HistoryServiceConfig config_;
  QThreadPool pool_;
  common::SerialQueue writeQueue_;
  common::SerialQueue startQueue_;
  std::unique_ptr<HistoryDatabase> database_;
  std::unique_ptr<HistoryAssetStore> assetStore_;
  std::unique_ptr<AiChatStore> aiChatStore_;
  std::unique_ptr<HistorySemanticIndex> semanticIndex_;
  std::unique_ptr<HistorySearchEngine> searchEngine_;
  std::vector<QString> setAsideOperations_;
  bool ready_ = false;
};

}  // namespace app

#include "app/core/history/history_service_write.h"
