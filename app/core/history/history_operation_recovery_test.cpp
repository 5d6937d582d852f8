#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_operation_recovery.h"
#include "app/core/history/history_test_support.h"
#include "app/core/history/history_record_messages.h"

namespace app {
namespace {

using common::Json;
using testing::scalar;

struct RecoveryFixture : ::testing::Test {
  QTemporaryDir dir;
  HistoryDatabase db{dir.filePath("history.db")};
  HistoryAssetStore store{std::nullopt, dir.filePath("assets")};
  void SetUp() override {
    db.initialize();
    store.initialize();
    db.insertLocation(*store.currentLocationId(), *store.currentRoot());
  }
  HistoryRecord record(const QString& id, const QString& state) {
    auto r = testing::sampleRecord(id, 1);
    r.lifecycleState = state;
    db.insert(r);
    return r;
  }
  QString state(const QString& op) {
    auto stmt = db.connection().prepare("SELECT state FROM history_operations WHERE id = ?");
    stmt.bindAll({op});
    return stmt.step() ? requiredText(stmt.value(0), "state") : QString();
  }
  static Json assetList(const std::vector<HistoryAsset>& assets) {
    Json list = Json::array();
    for (const auto& a : assets) list.push_back(historyJson(a));
    return list;
  }
};

TEST_F(RecoveryFixture, UnfinishedArchiveRemovesFilesRowAndHalfWrittenFile) {
  record("r", "preparing");
  std::vector<HistoryAsset> assets;
  for (auto role : {HistoryAssetRole::original, HistoryAssetRole::rendered, HistoryAssetRole::thumbnail}) {
    assets.push_back(store.writeBytes("img", "r", role));
  }
  db.insertAssets(assets);
  db.journal().insert("op", "archive", Json{{"recordId", "r"}}, "r");
  // A file the crash left half-written in the record folder and one in the temporary folder.
  testing::writeFile(*store.currentRoot() + "/r/original-partial.png", "par");
  testing::writeFile(*store.currentRoot() + "/.tmp/x.png", "tmp");
  EXPECT_TRUE(HistoryOperationRecovery(db, store).recover().empty());
  EXPECT_FALSE(db.findAny("r"));
  EXPECT_FALSE(QDir(*store.currentRoot() + "/r").exists());
  EXPECT_TRUE(QDir(*store.currentRoot() + "/.tmp").isEmpty());
  EXPECT_EQ(state("op"), "done");
}

TEST_F(RecoveryFixture, ArchiveCasesByRecordState) {
  record("active", "active");
  const auto kept = store.writeBytes("a", "active", HistoryAssetRole::original);
  db.insertAssets({kept});
  db.journal().insert("op1", "archive", Json{{"recordId", "active"}}, "active");
  const auto lost1 = store.writeBytes("b", "gone", HistoryAssetRole::original);
  const auto lost2 = store.writeBytes("c", "gone", HistoryAssetRole::rendered);
  db.journal().insert("op2", "copy", Json{{"recordId", "gone"}, {"assets", assetList({lost1, lost2})}}, "gone");
  db.journal().insert("op3", "archive", "not an object", "nobody");
  EXPECT_TRUE(HistoryOperationRecovery(db, store).recover().empty());
  EXPECT_TRUE(QFile::exists(*store.resolveOwned(kept)));
  EXPECT_FALSE(QFile::exists(*store.resolveOwned(lost1)));
  EXPECT_FALSE(QFile::exists(*store.resolveOwned(lost2)));
  for (const char* op : {"op1", "op2", "op3"}) EXPECT_EQ(state(op), "done") << op;
}

TEST_F(RecoveryFixture, UpdateKeepsTheCommittedSide) {
  record("r", "active");
  const auto oldA = store.writeBytes("old", "r", HistoryAssetRole::original);
  const auto newA = store.writeBytes("new", "r", HistoryAssetRole::original);
  db.insertAssets({oldA});
  Json payload{{"recordId", "r"}, {"expectedRevision", 1}, {"oldAssets", assetList({oldA})},
               {"newAssets", assetList({newA})}};
  db.journal().insert("staged", "update", payload, "r");
  db.journal().insert("cleanup", "update", payload, "r", "cleanup");
  EXPECT_TRUE(HistoryOperationRecovery(db, store).recover().empty());
  EXPECT_TRUE(QFile::exists(*store.resolveOwned(oldA)));
  EXPECT_FALSE(QFile::exists(*store.resolveOwned(newA)));
  EXPECT_EQ(state("cleanup"), "done");  // committed side: replaced files removed, row finished

  const auto newB = store.writeBytes("new", "r", HistoryAssetRole::original);
  db.deleteAssets("r");
  db.insertAssets({newB});
  payload["newAssets"] = assetList({newB});
  db.journal().insert("committed", "update", payload, "r");
  HistoryOperationRecovery(db, store).recover();
  EXPECT_FALSE(QFile::exists(*store.resolveOwned(oldA)));
  EXPECT_TRUE(QFile::exists(*store.resolveOwned(newB)));
}

TEST_F(RecoveryFixture, DeleteReplaysAndUnreplayableRowsAreSetAside) {
  record("d", "deleting");
  db.insertAssets({store.writeBytes("x", "d", HistoryAssetRole::original)});
  db.journal().insert("del", "delete", Json{{"recordId", "d"}}, "d", "deleting");
  record("bad", "preparing");
  HistoryAsset foreign{"f", "bad", "unregistered-location", HistoryAssetRole::original, "bad/x.png"};
  db.journal().insert("stuck", "archive", Json{{"recordId", "bad"}, {"assets", assetList({foreign})}}, "bad");
  const auto setAside = HistoryOperationRecovery(db, store).recover();
  EXPECT_EQ(setAside, std::vector<QString>{"stuck"});
  EXPECT_EQ(state("stuck"), "prepared");
  EXPECT_FALSE(db.findAny("d"));
  EXPECT_EQ(state("del"), "done");
}

TEST_F(RecoveryFixture, UnreadablePayloadsAreSetAsideNotReplayed) {
  // About 100,000 levels crashed every start; a broken payload must not be replayed blind either.
  const QString deep = QString(100000, '[') + QString(100000, ']');
  for (const auto& [id, text] : {std::pair{QStringLiteral("deep"), deep}, std::pair{QStringLiteral("cut"), QStringLiteral("{\"assets\":[")}}) {
    record(id, "preparing");
    db.journal().insert(id, "archive", Json::object(), id);
    db.connection().run("UPDATE history_operations SET payload_json = ? WHERE id = ?", {text, id});
  }
  const auto setAside = HistoryOperationRecovery(db, store).recover();
  EXPECT_EQ(setAside, (std::vector<QString>{"deep", "cut"}));
  EXPECT_EQ(state("deep"), "prepared");
  EXPECT_TRUE(db.findAny("deep"));
  EXPECT_TRUE(db.findAny("cut"));
}

}  // namespace
}  // namespace app
