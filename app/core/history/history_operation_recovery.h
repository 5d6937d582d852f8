#pragma once

#include <vector>

#include <QString>

namespace app {

class HistoryDatabase;
class HistoryAssetStore;
struct HistoryOperationRow;

// Finishes or undoes every journalled history write that a crash or failure left open. Blocking; runs
// once at service start, before any other history work.
class HistoryOperationRecovery {
 public:
  HistoryOperationRecovery(HistoryDatabase& database, HistoryAssetStore& store);

  // Replays all open rows, oldest first. A row that cannot be replayed is set aside (left open,
  // logged) and the others go on; the ids of such rows are returned.
  std::vector<QString> recover();

 private:
  void replay(const HistoryOperationRow& row);
  void replayArchive(const QString& recordId, const QString& payloadText);
  void replayUpdate(const QString& recordId, const QString& payloadText);
  void replayDelete(const QString& recordId);

  HistoryDatabase& database_;
  HistoryAssetStore& store_;
};

}  // namespace app
