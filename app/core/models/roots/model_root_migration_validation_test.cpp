#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/models/roots/model_root_migration_manager.h"
#include "app/core/models/roots/model_root_path_rules.h"
#include "app/core/models/roots/testdata/migration_tree.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using testing::failureOf;
using testing::failurePathOf;
using testing::put;
using testing::tree;
using common::waitForTask;

TEST(ModelRootPathRules, RootsNestingAndWindowsForms) {
  EXPECT_TRUE(isFileSystemRoot("/"));
  EXPECT_TRUE(isFileSystemRoot("//"));
  EXPECT_FALSE(isFileSystemRoot("/data"));
  EXPECT_TRUE(isNestedPath("/data/models/x", "/data/models"));
  EXPECT_TRUE(isNestedPath("/data/models/x", "/data/models/"));
  EXPECT_FALSE(isNestedPath("/data/models", "/data/models/"));
  EXPECT_FALSE(isNestedPath("/data/models2", "/data/models"));
  EXPECT_FALSE(isNestedPath("/data/models", "/data/models/x"));
  EXPECT_FALSE(isNestedPath("/data/Models/x", "/data/models")) << "case-sensitive on Linux";
  EXPECT_TRUE(isNestedPath("/data", "/"));
  EXPECT_TRUE(isUncPath("//server/share"));
  EXPECT_TRUE(isUncPath("\\\\server\\share"));
  EXPECT_FALSE(isUncPath("/server/share"));
  EXPECT_TRUE(isDrivePath("D:\\"));
  EXPECT_TRUE(isDrivePath("d:/models"));
  EXPECT_FALSE(isDrivePath("D:models-folder"));
}

class MoveValidationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    put(path("old/ocr/det.onnx"), "det");
  }
  QString path(const QString& relative) const { return dir.filePath(relative); }
  ModelRootMigrationJournal journal(const QString& target = {}) const {
    ModelRootMigrationJournal j;
    j.transactionId = "txn";
    j.source = path("old");
    j.target = target.isEmpty() ? path("new") : target;
    j.staging = j.target + ".tolvane-staging-1";
    j.sourceEntries = {{"active-model-root", ModelResourceCategory::other, j.source, ".", {}}};
    return j;
  }
  std::string validate(const ModelRootMigrationJournal& j) const {
    return failureOf([&] { validateModelRootMigrationJournal(j); });
  }

  QTemporaryDir dir;
};

TEST_F(MoveValidationTest, TargetRules) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString target;
    std::string failure;
    QString failurePath = {};
  };
  const Case cases[] = {
      {"missing target passes", [] {}, path("new"), "none"},
      {"empty target passes", [&] { QDir().mkpath(path("empty")); }, path("empty"), "none"},
      {"trailing separator names the same folder", [] {}, path("old/"), "invalidNesting"},
      {"other letter case is another folder", [&] { QDir().mkpath(path("OLD")); }, path("OLD"), "none"},
      {"foreign file", [&] { put(path("full/notes.txt"), "user"); }, path("full"), "targetNotEmpty", path("full")},
      {"symlinked parent",
       [&] {
         QDir().mkpath(path("real"));
         QFile::link(path("real"), path("linked"));
       },
       path("linked/models"), "targetIsLink", path("linked")},
      {"target itself a link",
       [&] {
         QDir().mkpath(path("real2"));
         QFile::link(path("real2"), path("alias"));
       },
       path("alias"), "targetIsLink", path("alias")},
      {"target is a file", [&] { put(path("plain.txt"), "x"); }, path("plain.txt"), "targetNotDirectory"},
      {"child of the current root", [] {}, path("old/inner"), "invalidNesting"},
      {"parent of the current root", [] {}, dir.path(), "invalidNesting"},
      {"file-system root", [] {}, "/", "unsafeRoot"},
      {"drive letter", [] {}, "D:\\", "unsafeRoot", "D:\\"},
      {"share", [] {}, "//server/share/models", "unsafeRoot", "//server/share/models"},
  };
  for (const auto& c : cases) {
    c.arrange();
    const auto j = journal(c.target);
    EXPECT_EQ(validate(j), c.failure) << c.name;
    if (!c.failurePath.isEmpty()) {
      EXPECT_EQ(failurePathOf([&] { validateModelRootMigrationJournal(j); }), c.failurePath) << c.name;
    }
  }
}

TEST_F(MoveValidationTest, OwnedTargetsStagingAndSourceEntries) {
  put(path("new/ocr/det.onnx"), "det");
  auto j = journal();
  EXPECT_EQ(validate(j), "targetNotEmpty");
  auto other = j;
  other.transactionId = "another";
  writeOwnedMarker(j.target, other);
  EXPECT_EQ(validate(j), "targetNotEmpty") << "another transaction's marker";
  writeOwnedMarker(j.target, j);
  EXPECT_EQ(validate(j), "none") << "this transaction's marker";
  QFile::remove(path("new/.tolvane-model-root-migration.json"));
  j.phase = ModelRootMigrationPhase::promoted;
  EXPECT_EQ(validate(j), "none") << "after the promotion the target is the move's own";

  struct Case {
    const char* name;
    std::function<void(ModelRootMigrationJournal&)> change;
    std::string failure;
  };
  QDir().mkpath(path("legacy"));
  const Case cases[] = {
      {"staging beside the target", [](auto&) {}, "none"},
      {"staging in another folder", [&](auto& m) { m.staging = path("elsewhere/new.tolvane-staging-1"); },
       "destinationConflict"},
      {"staging named after another target", [&](auto& m) { m.staging = path("newer.tolvane-staging-1"); },
       "destinationConflict"},
      {"destination climbs out", [](auto& m) { m.sourceEntries[0].destinationRelativePath = "../escape"; },
       "invalidNesting"},
      {"absolute destination", [](auto& m) { m.sourceEntries[0].destinationRelativePath = "/abs"; }, "invalidNesting"},
      {"entry inside the target",
       [&](auto& m) { m.sourceEntries.push_back({"x", ModelResourceCategory::other, path("new/ocr"), ".", {}}); },
       "invalidNesting"},
      {"same folder twice",
       [&](auto& m) { m.sourceEntries.push_back({"x", ModelResourceCategory::other, path("old/"), ".", {}}); },
       "invalidNesting"},
      {"nested entries",
       [&](auto& m) { m.sourceEntries.push_back({"x", ModelResourceCategory::other, path("old/ocr"), ".", {}}); },
       "invalidNesting"},
      {"distinct legacy folder",
       [&](auto& m) { m.sourceEntries.push_back({"x", ModelResourceCategory::other, path("legacy"), ".", {}}); },
       "none"},
      {"source is a link",
       [&](auto& m) {
         QFile::link(path("old"), path("old-link"));
         m.source = path("old-link");
       },
       "sourceIsLink"},
      {"source is a file",
       [&](auto& m) {
         put(path("source.txt"), "x");
         m.source = path("source.txt");
       },
       "sourceNotDirectory"},
  };
  for (const auto& c : cases) {
    auto m = j;
    c.change(m);
    EXPECT_EQ(validate(m), c.failure) << c.name;
  }
  auto nested = j;
  nested.sourceEntries.push_back({"x", ModelResourceCategory::other, path("old/ocr"), ".", {}});
  EXPECT_EQ(failurePathOf([&] { validateModelRootMigrationJournal(nested); }), path("old/ocr")) << "the second entry";
}

TEST_F(MoveValidationTest, DryRunChangesNothing) {
  put(path("full/notes.txt"), "user");
  QDir().mkpath(path("real"));
  QFile::link(path("real"), path("linked"));
  const auto before = tree(dir.path());
  struct Case {
    QString chosen;
    std::string failure;
  };
  for (const auto& c : {Case{path("fresh/models"), "none"}, Case{path("full"), "targetNotEmpty"},
                        Case{path("linked/models"), "targetIsLink"}, Case{path("old/sub"), "invalidNesting"},
                        Case{path("old"), "invalidNesting"}, Case{"/", "unsafeRoot"}}) {
    EXPECT_EQ(failureOf([&] { waitForTask(ModelRootMigrationManager::validatePaths(path("old"), c.chosen)); }), c.failure)
        << c.chosen.toStdString();
  }
  EXPECT_EQ(tree(dir.path()), before);
}

}  // namespace
}  // namespace app
