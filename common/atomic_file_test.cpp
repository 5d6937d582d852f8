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
  ASSERT_TRUE(writeFileAtomically(path, "first").ok);
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  const AtomicWriteResult result = writeFileAtomically(path, "second, longer");
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(readAll(path), QByteArray("second, longer"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"prefs.json"});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replaced file's mode is kept
}

TEST(AtomicFile, FailureSaysWhereAndLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/file.txt"));
  const AtomicWriteResult result = writeFileAtomically(path, "x");
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.contains(dir.filePath(QStringLiteral("missing")))) << result.error.toStdString();

  const QString folderTarget = dir.filePath(QStringLiteral("sub"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  EXPECT_FALSE(writeFileAtomically(folderTarget, "x").ok);  // cannot rename a file over a folder
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
}  // namespace common
