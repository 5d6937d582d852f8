#include "app/core/foundation/storage/image_output_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::waitForTask;
using F = DirectoryValidationFailure;

TEST(DirectoryAccessValidatorTest, Failures) {
  QTemporaryDir dir;
  QFile file(dir.filePath("file.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QDir().mkpath(dir.filePath("locked"));
  ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0500);
  const bool canWriteAnyway = ::geteuid() == 0;

  const DirectoryAccessValidator validator;
  struct Case {
    QString path;
    F failure;
    QString reportedPath;
  };
  const Case cases[] = {
      {"   ", F::empty, ""},
      {dir.filePath("file.txt"), F::notDirectory, dir.filePath("file.txt")},
      {dir.filePath("nope"), F::missing, dir.filePath("nope")},
      {dir.filePath("locked"), F::notWritable, dir.filePath("locked")},
  };
  for (const Case& c : cases) {
    if (c.failure == F::notWritable && canWriteAnyway) continue;
    try {
      validator.validateExisting(c.path);
      ADD_FAILURE() << "accepted " << c.path.toStdString();
    } catch (const DirectoryValidationException& e) {
      EXPECT_EQ(e.failure(), c.failure);
      EXPECT_EQ(e.path(), c.reportedPath);
      EXPECT_EQ(e.cause().isEmpty(), c.failure != F::notWritable);
    }
  }
  EXPECT_EQ(DirectoryValidationException(F::missing, "/shots").text(),
            "DirectoryValidationException(DirectoryValidationFailure.missing, /shots)");

  EXPECT_EQ(validator.validateExisting(" " + dir.path() + " "), dir.path());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"file.txt"}));  // no probe left
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  QDir().mkpath("sub");
  EXPECT_EQ(validator.validateExisting("sub"), dir.filePath("sub"));
  QDir::setCurrent(cwd);
  ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0700);
}

class ImageOutputStoreTest : public ::testing::Test {
 protected:
  QString prefsFile() const { return dir.filePath("preferences.json"); }
  QTemporaryDir dir;
  platform::PreferenceStore store{prefsFile()};
  Prefs prefs{[this] { return &store; }};
  ImageOutputStore output{prefs, {dir.filePath("Pictures"), dir.filePath("Documents")}};
};

TEST_F(ImageOutputStoreTest, ResolvesTheFolder) {
  EXPECT_EQ(output.directory(), dir.filePath("Pictures/Tolvane"));
  waitForTask(prefs.setString("settings.saveDir", "系统图片/Tolvane"));
  EXPECT_EQ(output.directory(), dir.filePath("Pictures/Tolvane"));
  waitForTask(prefs.setString("settings.saveDir", dir.filePath("shots")));
  EXPECT_EQ(output.directory(), dir.filePath("shots"));
  waitForTask(prefs.setString("settings.saveDir", "relative"));
  EXPECT_EQ(output.directory(), dir.filePath("Documents/relative"));

  // Another engine's write of the history root is seen without a restart.
  platform::PreferenceStore mainStore(prefsFile());
  Prefs mainWindow([&] { return &mainStore; });
  waitForTask(mainWindow.setString("history.rootPath", dir.filePath("history")));
  EXPECT_EQ(output.directory(), dir.filePath("history/exports"));
  waitForTask(mainWindow.setString("history.rootPath", "history"));
  try {
    output.directory();
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "设置中的保存位置不是绝对路径");
  }
}

TEST_F(ImageOutputStoreTest, FileNames) {
  const QString folder = dir.filePath("Pictures/Tolvane");
  EXPECT_EQ(output.path("a.png"), folder + "/a.png");
  EXPECT_EQ(output.path("a.png", QString(" /x/y/shot.PNG ")), folder + "/shot.PNG");
  EXPECT_EQ(output.path("a.png", QString("  ")), folder + "/a.png");
  for (const QString& bad : {QString("a.jpg"), QString(".."), QString(".png"), QString("../up.png")}) {
    try {
      output.path(bad);
      ADD_FAILURE() << bad.toStdString();
    } catch (const InvalidArgumentError& e) {
      EXPECT_EQ(e.message(), "输出文件名必须为 PNG");
    }
  }
  EXPECT_THROW(output.path("a.png", QString("dir/b.jpg")), InvalidArgumentError);
  const QString saved = output.savePng("PNG1", "s.png");
  output.savePng("PNG2", "s.png");
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "PNG2");
}

}  // namespace
}  // namespace app
