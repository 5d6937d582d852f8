#include "common/private_temp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/testing/file_mode.h"

namespace common {
namespace {

using common::testing::modeOf;

TEST(PrivateTemp, UsesRuntimeFolderWithPrivateMode) {
  QTemporaryDir runtime;
  ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QString dir = privateTempDir();
  EXPECT_EQ(dir, runtime.path() + QStringLiteral("/tolvane/tmp"));
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(privateTempDir(), dir);  // second call accepts the existing folder

  const ExclusiveTempFile file = createExclusiveTempFile(QStringLiteral("shot-XXXXXX.png"));
  ASSERT_TRUE(file.ok()) << file.error.toStdString();
  ::close(file.fd);
  EXPECT_TRUE(file.path.startsWith(dir + QStringLiteral("/shot-")));
  EXPECT_TRUE(file.path.endsWith(QStringLiteral(".png")));
  EXPECT_FALSE(file.path.contains(QStringLiteral("XXXXXX")));
  EXPECT_EQ(modeOf(file.path), 0600u);
  qunsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateTemp, WithoutARuntimeFolderUsesOurOwnFolderInTheCache) {
  // Another user may own /tmp/tolvane-<uid>: the fallback never goes to a shared folder.
  QTemporaryDir cache;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  const Expected<QString> dir = privateRuntimeDir();
  ASSERT_TRUE(dir) << dir.error().message.toStdString();
  EXPECT_EQ(*dir, cache.path() + QStringLiteral("/tolvane/runtime"));
  EXPECT_EQ(modeOf(*dir), 0700u);
  EXPECT_EQ(privateTempDir(), *dir + QStringLiteral("/tmp"));

  ASSERT_EQ(::chmod(QFile::encodeName(*dir).constData(), 0755), 0);
  const Expected<QString> opened = privateRuntimeDir();
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().message.contains(QStringLiteral("open to other users"))) << opened.error().message.toStdString();
  qunsetenv("XDG_CACHE_HOME");
  if (!runtime.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(PrivateTemp, RefusesUnsafeFolders) {
  QTemporaryDir root;
  const QString real = root.filePath(QStringLiteral("real"));
  ASSERT_TRUE(ensurePrivateDir(real));
  const QString link = root.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(real, link));
  const Expected<QString> linked = ensurePrivateDir(link);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().code, "privateFolderRefused");
  EXPECT_TRUE(linked.error().message.contains(QStringLiteral("symbolic link"))) << linked.error().message.toStdString();

  const QString open = root.filePath(QStringLiteral("open"));
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("open")));
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
  EXPECT_FALSE(ensurePrivateDir(open));

  const QString plain = root.filePath(QStringLiteral("plain"));
  QFile(plain).open(QIODevice::WriteOnly);
  EXPECT_FALSE(ensurePrivateDir(plain));
  EXPECT_FALSE(ensurePrivateDir(QStringLiteral("relative/dir")));
}

TEST(PrivateTemp, ExclusiveCreationNeverReusesOrFollows) {
  QTemporaryDir root;
  const QString dir = ensurePrivateDir(root.filePath(QStringLiteral("p"))).value();
  ExclusiveTempFile first = createExclusiveTempFileIn(dir, QStringLiteral("tolvane-native-trace.log"));
  ASSERT_TRUE(first.ok());
  ::close(first.fd);
  EXPECT_FALSE(createExclusiveTempFileIn(dir, QStringLiteral("tolvane-native-trace.log")).ok());

  ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("victim")), dir + QStringLiteral("/dangling")));
  EXPECT_FALSE(createExclusiveTempFileIn(dir, QStringLiteral("dangling")).ok());
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("victim"))));
  EXPECT_FALSE(createExclusiveTempFileIn(dir, QStringLiteral("../escape")).ok());
}

// Only the capture files go: other files of the folder stay, and a link is removed at most itself,
// never what it names.
TEST(PrivateTemp, RemoveCaptureTempFilesTakesOnlyCaptureFiles) {
  QTemporaryDir dir;
  QTemporaryDir outside;
  const auto touch = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
  };
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tolvane-session/kept-folder")));
  const QStringList gone = {"tolvane_1765843200123.png", "tolvane_tool_input_1765843200123456.png",
                            "tolvane_ocr_crop_17658432001.png", "tolvane_ocr_upload_17658432001.jpg",
                            "tolvane_translation_crop_17658432001.png", "tolvane_ai_crop_1765843200123456.png",
                            "quorvel_reply_1765843200123456.png",
                            "tolvane-session/capture-1765843200123456.png", "tolvane-session/.hidden"};
  const QStringList kept = {"tolvane-native-trace.log", "tolvane_notes.png", "tolvane_1.png.part", "other.png",
                            "quorvel_reply_notes.png", "quorvel_reply_1.png.part"};
  for (const QString& name : gone + kept) ASSERT_TRUE(touch(dir.filePath(name))) << name.toStdString();
  const QString target = outside.filePath(QStringLiteral("tolvane_2.png"));
  ASSERT_TRUE(touch(target));
  ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("tolvane_2.png"))));
  ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("tolvane-session/capture-2.png"))));

  removeCaptureTempFiles(dir.path());
  for (const QString& name : gone) EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("tolvane-session/kept-folder"))).exists());
}

}  // namespace
}  // namespace common
