#include "app/core/models/roots/model_root_migration_manager.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/roots/testdata/migration_tree.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using testing::files;
using testing::put;
using testing::read;
using testing::tree;
using common::waitForTask;

constexpr auto kChildSupport = "TOLVANE_MIGRATION_CHILD_SUPPORT";
constexpr auto kChildKillAt = "TOLVANE_MIGRATION_CHILD_KILL_AT";
constexpr int kKilledExitCode = 77;

bool settle(QFuture<bool> future) {
  return waitForTask([](QFuture<bool> f) -> QCoro::Task<bool> { co_return co_await f; }(std::move(future)));
}

QString prepare(const QString& support, ModelRootMigrationFaultHook hook = {}) {
  platform::PreferenceStore preferences(QDir(support).filePath("preferences.json"));
  ModelFileVerifier verifier;
  return waitForTask(prepareModelsRoot({preferences, support, verifier, "/opt/tolvane/tolvane_app", defaultFreeSpace,
                                        std::move(hook)}));
}

// A models root in use (two model folders, a partial copy, an install lock, a foreign file), older
// model folders beside it, and an empty target folder, with the move to the target requested.
struct MoveFixture {
  struct File {
    QString source;          // relative to the application-support folder
    QString targetRelative;  // where it lands in the new root
    QByteArray content;
  };

  explicit MoveFixture(const QString& base) : support(base + "/support"), target(base + "/newroot/models") {
    for (const auto& file : moving) put(path(file.source), file.content);
    put(path("Tolvane/models/ocr_det/.install.lock"), "");
    put(path("Tolvane/models/ocr_rec/v1/rec.onnx.tolvane-copying"), "half");
    QDir().mkpath(target);
    setPreference(kModelsPendingRootPathKey, target);
  }
  QString path(const QString& relative) const { return QDir(support).filePath(relative); }
  void setPreference(const char* key, const QString& value) const {
    platform::PreferenceStore preferences(path("preferences.json"));
    EXPECT_TRUE(settle(preferences.setString(QLatin1String(key), value)));
  }
  std::map<QString, QByteArray> expectedTarget() const {
    std::map<QString, QByteArray> expected;
    for (const auto& file : moving) expected[file.targetRelative] = file.content;
    return expected;
  }
  std::optional<ModelRootMigrationJournal> journal() const {
    return ModelRootMigrationJournalStore::open(support).load();
  }

  // Every file of the move is whole at its old place, in the new root or in the staging folder.
  void expectNothingLost(const std::string& when) const {
    const auto stagings = QDir(QFileInfo(target).path()).entryList({"models.tolvane-staging-*"}, QDir::Dirs);
    for (const auto& file : moving) {
      bool found = read(path(file.source)) == file.content || read(target + "/" + file.targetRelative) == file.content;
      for (const auto& staging : stagings)
        found = found || read(QFileInfo(target).path() + "/" + staging + "/" + file.targetRelative) == file.content;
      EXPECT_TRUE(found) << file.source.toStdString() << " lost " << when;
    }
  }
  void expectFinished(const QString& root, const std::string& when) const {
    EXPECT_EQ(root, target) << when;
    EXPECT_EQ(files(target), expectedTarget()) << when;
    EXPECT_EQ(tree(path("Tolvane/models")), (std::map<QString, QByteArray>{{"ocr_det", "/"},
                                                                           {"ocr_det/.install.lock", ""},
                                                                           {"ocr_rec", "/"},
                                                                           {"ocr_rec/v1", "/"},
                                                                           {"ocr_rec/v1/rec.onnx.tolvane-copying", "half"}}))
        << when;
    for (const char* gone : {"Quorvel/models", "Tolvane/engines", "Quorvel/engines"})
      EXPECT_FALSE(QFileInfo::exists(path(gone))) << gone << " " << when;
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"models"})
        << "no staging or set-aside folder left " << when;
    const auto record = journal();
    ASSERT_TRUE(record) << when;
    EXPECT_EQ(record->phase, ModelRootMigrationPhase::done) << when;
    platform::PreferenceStore preferences(path("preferences.json"));
    EXPECT_EQ(preferences.getString(kModelsRootPathKey), target) << when;
    EXPECT_FALSE(preferences.containsKey(kModelsPendingRootPathKey)) << when;
  }

  QString support;
  QString target;
  const std::vector<File> moving = {
      {"Tolvane/models/ocr_det/current.json", "ocr_det/current.json", R"({"version":"v1","id":"ocr/det"})"},
      {"Tolvane/models/ocr_det/v1/det.onnx", "ocr_det/v1/det.onnx", QByteArray(300000, 'd')},
      {"Tolvane/models/translation_small100/v1/model.onnx", "translation_small100/v1/model.onnx", "small100"},
      {"Tolvane/models/notes.txt", "notes.txt", "the user's own notes"},
      {"Quorvel/models/legacy/old.onnx", "legacy/old.onnx", "old"},
      {"Tolvane/engines/runtime.bin", "engines/runtime.bin", "runtime"},
      {"Quorvel/engines/extra.bin", "engines/extra.bin", "extra"},
  };
};

class MigrationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qunsetenv(kModelsRootEnvironmentVariable);
  }
  void TearDown() override { qunsetenv(kModelsRootEnvironmentVariable); }
  QTemporaryDir dir;
};

TEST_F(MigrationManagerTest, MovesEverySourceAndRecordsEachPhase) {
  MoveFixture fixture(dir.path());
  put(fixture.path("Quorvel/engines/runtime.bin"), "runtime");  // same file in two sources: copied once
  std::vector<std::string> phases;
  const QString root = prepare(fixture.support, [&](std::string_view point) {
    if (point == "journal.saved") phases.push_back(phaseName(fixture.journal()->phase).toStdString());
  });
  fixture.expectFinished(root, "after one run");
  EXPECT_EQ(phases, (std::vector<std::string>{"requested", "copying", "copying", "verified", "promoted", "committed",
                                              "done"}));
  const auto journal = fixture.journal();
  EXPECT_EQ(journal->copiedBytes, journal->totalBytes);
  EXPECT_EQ(journal->sourceEntries.size(), 4u) << "active root, Quorvel models and the two engine folders";
  EXPECT_EQ(journal->resourceInventory.back().stableId, "native-runtime-builtin");
  EXPECT_TRUE(QFile::exists(*journal->fingerprintManifestPath));
  EXPECT_EQ(prepare(fixture.support), fixture.target) << "a finished move is not run again";
}

TEST_F(MigrationManagerTest, FailuresBeforeTheCommitKeepTheOldRoot) {
  MoveFixture fixture(dir.path());
  put(fixture.target + "/foreign.txt", "not ours");
  const QString oldRoot = fixture.path("Tolvane/models");
  EXPECT_EQ(prepare(fixture.support), oldRoot);
  auto journal = fixture.journal();
  EXPECT_EQ(journal->phase, ModelRootMigrationPhase::failed);
  EXPECT_EQ(journal->errorCode, "targetNotEmpty");
  EXPECT_EQ(tree(fixture.target), (std::map<QString, QByteArray>{{"foreign.txt", "not ours"}}));
  fixture.expectNothingLost("after a refused move");

  // The default root as the pending root, with no root configured: the same folder.
  fixture.setPreference(kModelsPendingRootPathKey, oldRoot);
  EXPECT_EQ(prepare(fixture.support), oldRoot);
  journal = fixture.journal();
  EXPECT_EQ(journal->errorCode, "invalidNesting");

  // A link in the active root's top level: deferred before any journal is written.
  QFile::remove(fixture.target + "/foreign.txt");
  fixture.setPreference(kModelsPendingRootPathKey, fixture.target);
  const QString previousId = journal->transactionId;
  ASSERT_TRUE(QFile::link(fixture.path("Tolvane/models/notes.txt"), oldRoot + "/notes-link.txt"));
  EXPECT_EQ(prepare(fixture.support), oldRoot);
  EXPECT_EQ(fixture.journal()->transactionId, previousId);
  QFile::remove(oldRoot + "/notes-link.txt");

  // The environment wins without touching the journal or the lock.
  qputenv(kModelsRootEnvironmentVariable, " /env/models ");
  EXPECT_EQ(prepare(fixture.support), "/env/models");
  qunsetenv(kModelsRootEnvironmentVariable);
  EXPECT_EQ(fixture.journal()->transactionId, previousId);

  // Another start-up holds the lock.
  auto lock = ModelRootMigrationJournalStore::open(fixture.support).acquireLock();
  EXPECT_THROW(prepare(fixture.support), std::system_error);
}

TEST_F(MigrationManagerTest, ChangedSourceAfterTheCommitLeavesCleanupPending) {
  MoveFixture fixture(dir.path());
  const QString changed = fixture.path("Tolvane/models/notes.txt");
  const QString root = prepare(fixture.support, [&](std::string_view point) {
    if (point == "commit.pendingCleared") put(changed, "edited meanwhile");
  });
  EXPECT_EQ(root, fixture.target) << "the committed root is used";
  const auto journal = fixture.journal();
  EXPECT_EQ(journal->phase, ModelRootMigrationPhase::cleanupPending);
  EXPECT_EQ(journal->errorCode, "sourceChanged");
  EXPECT_EQ(read(changed), "edited meanwhile");
  EXPECT_EQ(read(fixture.target + "/notes.txt"), "the user's own notes");

  // The retry finishes once the source matches again; a committed move needs no pending path.
  put(changed, "the user's own notes");
  fixture.expectFinished(prepare(fixture.support), "after the retry");

  // A new request for the same folder after a finished move is a new transaction.
  const QString finishedId = fixture.journal()->transactionId;
  const QString next = dir.filePath("third/models");
  fixture.setPreference(kModelsPendingRootPathKey, next);
  EXPECT_EQ(prepare(fixture.support), next);
  EXPECT_NE(fixture.journal()->transactionId, finishedId);
  EXPECT_EQ(files(next), fixture.expectedTarget());
}

TEST(ModelRootMigrationSources, CandidatesAndCategories) {
  QTemporaryDir dir;
  const QString support = dir.path();
  for (const char* folder : {"Tolvane/models", "Quorvel/models", "Quorvel/semantic_multilingual-e5-small",
                             "Tolvane/engines"})
    QDir().mkpath(QDir(support).filePath(folder));
  put(QDir(support).filePath("Quorvel/engines"), "a file, not a folder");
  const QString active = QDir(support).filePath("Quorvel/models/inner");  // inside a candidate
  QDir().mkpath(active);
  const auto entries = migrationSourceEntries(active, support);
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.push_back(entry.stableId.toStdString());
  EXPECT_EQ(ids, (std::vector<std::string>{"active-model-root", "legacy-tolvane-models", "semantic/multilingual-e5-small",
                                           "legacy-tolvane-engines"}));

  const std::pair<const char*, ModelResourceCategory> names[] = {
      {"OCR_det", ModelResourceCategory::ocr},          {"x-paddle", ModelResourceCategory::ocr},
      {"semantic_e5", ModelResourceCategory::search},   {"Embeddings", ModelResourceCategory::search},
      {"opencc", ModelResourceCategory::translation},   {"madlad-400", ModelResourceCategory::translation},
      {"onnxruntime.so", ModelResourceCategory::engine}, {"notes.txt", ModelResourceCategory::other},
  };
  for (const auto& [name, category] : names) EXPECT_EQ(categoryFor(name), category) << name;
}

// Run by KillAtEveryPointThenResume in a child process (hence disabled): ends the process at the
// given point.
TEST(ModelRootMigrationKillPoint, DISABLED_ChildRun) {
  if (!qEnvironmentVariableIsSet(kChildSupport)) GTEST_SKIP() << "runs only as the child of the kill-point test";
  const int killAt = qEnvironmentVariableIntValue(kChildKillAt);
  int reached = 0;
  prepare(qEnvironmentVariable(kChildSupport), [&](std::string_view) {
    if (++reached == killAt) ::_exit(kKilledExitCode);
  });
}

TEST_F(MigrationManagerTest, KillAtEveryPointThenResume) {
  std::vector<std::string> names;
  {
    QTemporaryDir counting;
    MoveFixture fixture(counting.path());
    fixture.expectFinished(prepare(fixture.support, [&](std::string_view point) { names.emplace_back(point); }),
                           "without a kill");
  }
  const int points = static_cast<int>(names.size());
  ASSERT_GT(points, 20);
  for (int killAt = 1; killAt <= points; ++killAt) {
    QTemporaryDir run;
    MoveFixture fixture(run.path());
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildSupport, fixture.support);
    environment.insert(kChildKillAt, QString::number(killAt));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ModelRootMigrationKillPoint.DISABLED_ChildRun", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), kKilledExitCode) << "kill point " << killAt << ": " << child.readAll().toStdString();
    const std::string when = "after kill point " + std::to_string(killAt) + " (" + names[killAt - 1] + ")";
    fixture.expectNothingLost(when);
    fixture.expectFinished(prepare(fixture.support), when);
  }
  std::cout << "kill points tried: " << points << "\n";
}

}  // namespace
}  // namespace app
