#include "common/private_path.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/testing/file_mode.h"

namespace common {
namespace {

using common::testing::modeOf;

// The usual umask would give 0755 folders and 0644 files.
class PrivatePath : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = ::umask(022); }
  void TearDown() override { ::umask(previous_); }
  QTemporaryDir dir_;
  mode_t previous_ = 0;
};

TEST_F(PrivatePath, CreatesMissingFoldersPrivateAndLeavesExistingOnesAlone) {
  ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup));
  ASSERT_TRUE(makePrivatePath(dir_.filePath("a/b/c")));
  for (const char* created : {"a", "a/b", "a/b/c"}) EXPECT_EQ(modeOf(dir_.filePath(created)), 0700u) << created;
  EXPECT_EQ(modeOf(dir_.path()), 0750u);
  EXPECT_TRUE(makePrivatePath(dir_.filePath("a/b/c")));  // already there

  QFile file(dir_.filePath("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_FALSE(makePrivatePath(dir_.filePath("plain")));
  EXPECT_FALSE(makePrivatePath(dir_.filePath("plain/below")));
}

TEST_F(PrivatePath, CreatesAMissingFileWithOwnerOnlyModeAndKeepsAnExistingOne) {
  const QString path = dir_.filePath("history.db");
  ASSERT_TRUE(createPrivateFileIfMissing(path));
  EXPECT_EQ(modeOf(path), 0600u);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
  }
  ASSERT_TRUE(createPrivateFileIfMissing(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("kept"));
  // A dangling link is not followed to create its target.
  ASSERT_TRUE(QFile::link(dir_.filePath("elsewhere"), dir_.filePath("link")));
  createPrivateFileIfMissing(dir_.filePath("link"));
  EXPECT_FALSE(QFile::exists(dir_.filePath("elsewhere")));
}

}  // namespace
}  // namespace common
