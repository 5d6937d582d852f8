#include "common/atomic_file.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace common {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prefs.json"));
  ASSERT_TRUE(writeFileAtomically(path, "first"));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  const Expected<void> result = writeFileAtomically(path, "second, longer");
  ASSERT_TRUE(result) << result.error().message.toStdString();
  EXPECT_EQ(readAll(path), QByteArray("second, longer"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"prefs.json"});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replaced file's mode is kept
}

TEST(AtomicFile, PrivateModeNarrowsAReplacedFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  ASSERT_TRUE(writeFileAtomically(path, "{}"));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(writeFileAtomically(path, "{\"a\":1}", 0600, ExistingFileMode::replace));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readAll(path), QByteArray("{\"a\":1}"));
}

TEST(AtomicFile, FailureSaysWhereAndLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/file.txt"));
  const Expected<void> result = writeFileAtomically(path, "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "fileWriteFailed");
  EXPECT_EQ(result.error().details["path"], path.toStdString());
  EXPECT_TRUE(result.error().message.contains(dir.filePath(QStringLiteral("missing"))))
      << result.error().message.toStdString();

  const QString folderTarget = dir.filePath(QStringLiteral("sub"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  EXPECT_FALSE(writeFileAtomically(folderTarget, "x"));  // cannot rename a file over a folder
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
}  // namespace common
