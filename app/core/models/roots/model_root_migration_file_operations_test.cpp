#include "app/core/models/roots/model_root_migration_file_operations.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/roots/model_root_migration_manager.h"
#include "app/core/models/roots/testdata/migration_tree.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using testing::failureOf;
using testing::files;
using testing::put;
using testing::read;
using testing::tree;
using common::waitForTask;

class MigrationFileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& relative) const { return dir.filePath(relative); }

  ModelRootMigrationJournal journal(std::vector<ModelRootMigrationSourceEntry> entries = {}) const {
    ModelRootMigrationJournal j;
    j.transactionId = QStringLiteral("1700000000000000-txn");
    j.source = path("old");
    j.target = path("new");
    j.staging = path("new.tolvane-staging-1");
    j.sourceEntries = std::move(entries);
    return j;
  }
  ModelRootMigrationSourceEntry entry(const QString& folder, const QString& destination = ".") const {
    return {folder, ModelResourceCategory::other, path(folder), destination, {}};
  }
  // Fingerprints every entry, as the manager does before copying.
  ModelRootMigrationJournal fingerprinted(ModelRootMigrationJournal j) {
    for (auto& e : j.sourceEntries) e.fingerprints = waitForTask(files_.fingerprintDirectory(e.sourcePath));
    return j;
  }

  QTemporaryDir dir;
  ModelFileVerifier verifier;
  ModelRootMigrationFileOperations files_{verifier};
};

TEST_F(MigrationFileOperationsTest, FingerprintsLeaveOutLocksMarkersAndPartialCopies) {
  put(path("old/b/model.onnx"), "bbb");
  put(path("old/a.bin"), "a");
  put(path("old/b/.install.lock"), "");
  put(path("old/b/half.onnx.tolvane-copying"), "ha");
  put(path("old/.tolvane-model-root-migration.json"), "{}");
  put(path("old/transaction.lock/inside"), "x");
  const auto fingerprints = waitForTask(files_.fingerprintDirectory(path("old")));
  ASSERT_EQ(fingerprints.size(), 2u);
  EXPECT_EQ(fingerprints[0].relativePath, "a.bin");
  EXPECT_EQ(fingerprints[1].relativePath, "b/model.onnx");
  EXPECT_EQ(fingerprints[1].bytes, 3);
  EXPECT_EQ(fingerprints[1].sha256, "3e744b9dc39389baf0c5a0660589b8402f3dbb49b89b3e75f2c9355852a3c677");
  EXPECT_TRUE(waitForTask(files_.fingerprintDirectory(path("missing"))).empty());

  ASSERT_TRUE(QFile::link(path("old/a.bin"), path("old/b/link.bin")));
  EXPECT_EQ(failureOf([&] { waitForTask(files_.fingerprintDirectory(path("old"))); }), "sourceIsLink");
}

TEST_F(MigrationFileOperationsTest, CopiesEqualFilesOnceAndRefusesDifferentOnes) {
  put(path("one/engines/runtime.bin"), "same");
  put(path("one/a.onnx"), "a");
  put(path("one/m/.install.lock"), "");
  put(path("two/engines/runtime.bin"), "same");
  put(path("new.tolvane-staging-1/a.onnx.tolvane-copying"), "stale half copy");
  auto j = journal({entry("one"), entry("two")});
  waitForTask(files_.copySources(j));
  EXPECT_EQ(files(j.staging), (std::map<QString, QByteArray>{{".tolvane-model-root-migration.json",
                                                               R"({"schema":1,"transactionId":"1700000000000000-txn","target":")" +
                                                                   path("new").toUtf8() + R"("})"},
                                                              {"a.onnx", "a"},
                                                              {"engines/runtime.bin", "same"}}));
  EXPECT_TRUE(waitForTask(files_.verifyStaging(fingerprinted(j))));

  put(path("three/engines/runtime.bin"), "different");
  auto conflicting = journal({entry("one"), entry("three")});
  EXPECT_EQ(failureOf([&] { waitForTask(files_.copySources(conflicting)); }), "destinationConflict");
  EXPECT_EQ(read(path("new.tolvane-staging-1/engines/runtime.bin")), "same");
}

TEST_F(MigrationFileOperationsTest, VerifiesStagingUnderEachDestination) {
  put(path("one/a.onnx"), "a");
  put(path("sem/model.onnx"), "s");
  auto j = fingerprinted(journal({entry("one"), entry("sem", "semantic_multilingual-e5-small")}));
  EXPECT_FALSE(waitForTask(files_.verifyStaging(j))) << "no staging folder yet";
  waitForTask(files_.copySources(j));
  EXPECT_TRUE(QFile::exists(path("new.tolvane-staging-1/semantic_multilingual-e5-small/model.onnx")));
  EXPECT_TRUE(waitForTask(files_.verifyStaging(j)));
  EXPECT_TRUE(waitForTask(files_.verifySources(j)));
  EXPECT_FALSE(waitForTask(files_.verifyTarget(j))) << "the target is not there";

  put(path("new.tolvane-staging-1/extra.bin"), "x");
  EXPECT_FALSE(waitForTask(files_.verifyStaging(j)));
  QFile::remove(path("new.tolvane-staging-1/extra.bin"));
  put(path("sem/model.onnx"), "t");
  EXPECT_FALSE(waitForTask(files_.verifySources(j)));
}

TEST_F(MigrationFileOperationsTest, StagingResetDeletesOnlyAnOwnedFolder) {
  auto j = journal();
  waitForTask(files_.resetOwnedStaging(j));  // nothing there: nothing to do

  put(path("new.tolvane-staging-1/user.txt"), "mine");
  EXPECT_EQ(failureOf([&] { waitForTask(files_.resetOwnedStaging(j)); }), "destinationConflict");
  auto other = j;
  other.transactionId = "another";
  writeOwnedMarker(j.staging, other);
  EXPECT_EQ(failureOf([&] { waitForTask(files_.resetOwnedStaging(j)); }), "destinationConflict");
  EXPECT_EQ(read(path("new.tolvane-staging-1/user.txt")), "mine");

  writeOwnedMarker(j.staging, j);
  waitForTask(files_.resetOwnedStaging(j));
  EXPECT_FALSE(QFileInfo::exists(j.staging));
}

TEST_F(MigrationFileOperationsTest, PromotionSetsAnEmptyTargetAsideAndRefusesAForeignOne) {
  auto j = journal();
  put(path("new.tolvane-staging-1/a.onnx"), "a");
  writeOwnedMarker(j.staging, j);
  ASSERT_TRUE(QDir().mkpath(j.target));
  waitForTask(files_.promote(j));
  EXPECT_EQ(read(path("new/a.onnx")), "a");
  EXPECT_TRUE(hasOwnedMarker(j.target, j.transactionId)) << "the marker travels with the folder";
  EXPECT_FALSE(QFileInfo::exists(j.staging));
  EXPECT_FALSE(QFileInfo::exists(j.target + ".tolvane-empty-" + j.transactionId));

  auto next = journal();
  next.transactionId = "second";
  next.target = path("other");
  next.staging = path("other.tolvane-staging-2");
  put(path("other.tolvane-staging-2/b.onnx"), "b");
  put(path("other/foreign.txt"), "user file");
  EXPECT_EQ(failureOf([&] { waitForTask(files_.promote(next)); }), "targetNotEmpty");
  EXPECT_EQ(read(path("other.tolvane-staging-2/b.onnx")), "b");
  EXPECT_EQ(tree(path("other")), (std::map<QString, QByteArray>{{"foreign.txt", "user file"}}));

  next.staging = path("gone");
  EXPECT_EQ(failureOf([&] { waitForTask(files_.promote(next)); }), "verificationFailed");
}

TEST_F(MigrationFileOperationsTest, CleanupDeletesOnlyRecordedUnchangedFiles) {
  put(path("one/m/v1/model.onnx"), "model");
  put(path("one/m/.install.lock"), "");
  put(path("one/empty/deeper/x.bin"), "x");
  auto j = fingerprinted(journal({entry("one")}));
  put(path("one/late.txt"), "added after the fingerprints");

  put(path("one/m/v1/model.onnx"), "changed");
  EXPECT_EQ(failureOf([&] { waitForTask(files_.cleanupSources(j)); }), "sourceChanged");
  EXPECT_EQ(read(path("one/empty/deeper/x.bin")), "x") << "nothing deleted before every file is compared";

  put(path("one/m/v1/model.onnx"), "model");
  QFile::remove(path("one/empty/deeper/x.bin"));  // an earlier, interrupted clean-up got this far
  waitForTask(files_.cleanupSources(j));
  EXPECT_EQ(tree(path("one")), (std::map<QString, QByteArray>{{"late.txt", "added after the fingerprints"},
                                                              {"m", "/"},
                                                              {"m/.install.lock", ""}}));
}

TEST_F(MigrationFileOperationsTest, DiskCheckNeedsTheRestOfTheCopyPlusTheMargin) {
  put(path("new.tolvane-staging-1/done.bin"), QByteArray(100, 'x'));
  writeOwnedMarker(path("new.tolvane-staging-1"), journal());
  auto j = journal();
  j.totalBytes = 1000;
  const qint64 required = 900 + kDiskSafetyMargin;
  struct Case {
    std::optional<qint64> available;
    std::string failure;
  };
  for (const Case& c : {Case{required, "none"}, Case{required - 1, "diskSpaceInsufficient"}, Case{std::nullopt, "none"}}) {
    NoopModelRootConfigStore config;
    ModelRootMigrationManager manager(ModelRootMigrationJournalStore(path("journal")), config, verifier,
                                      [&](const QString&) { return c.available; });
    EXPECT_EQ(failureOf([&] { waitForTask(manager.validateDiskSpace(j)); }), c.failure);
  }
  NoopModelRootConfigStore config;
  ModelRootMigrationManager manager(ModelRootMigrationJournalStore(path("journal")), config, verifier,
                                    [&](const QString&) { return std::optional<qint64>(5); });
  try {
    waitForTask(manager.validateDiskSpace(j));
    ADD_FAILURE() << "passed without space";
  } catch (const ModelRootMigrationException& e) {
    EXPECT_EQ(e.path(), j.target);
    try {
      std::rethrow_exception(e.cause());
    } catch (const std::logic_error& cause) {
      EXPECT_EQ(std::string(cause.what()), "required=" + std::to_string(required) + " available=5");
    }
  }
  EXPECT_GT(defaultFreeSpace(path("not/yet/there")).value_or(0), 0) << "asks the nearest existing folder";
}

}  // namespace
}  // namespace app
