#include "platform/plugins/path_provider/path_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Points HOME and every XDG variable the provider reads into a temporary folder.
class PathProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR",
                             "XDG_DOWNLOAD_DIR", "XDG_RUNTIME_DIR"}) {
      saved_.emplace_back(name, qgetenv(name));
      qunsetenv(name);
    }
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  QString home(const QString& sub) const { return dir_.filePath(sub); }

  QTemporaryDir dir_;
  std::vector<std::pair<const char*, QByteArray>> saved_;
  PathProvider paths_;
};

TEST_F(PathProviderTest, ApplicationSupportFollowsXdgDataHomeAndIsCreated) {
  EXPECT_EQ(paths_.applicationSupportDirectory(), home(".local/share/tolvane"));
  EXPECT_TRUE(QFileInfo(home(".local/share/tolvane")).isDir());
  // Preferences, history and captures live below it: other users must not read them.
  EXPECT_EQ((QFileInfo(home(".local/share/tolvane")).permissions() & 0x0077).toInt(), 0);

  qputenv("XDG_DATA_HOME", home("data").toUtf8());
  EXPECT_EQ(paths_.applicationSupportDirectory(), home("data/tolvane"));

  qputenv("XDG_DATA_HOME", "relative/data");  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(paths_.applicationSupportDirectory(), home(".local/share/tolvane"));
}

TEST_F(PathProviderTest, UserFoldersFromEnvironmentThenUserDirsThenHome) {
  EXPECT_EQ(paths_.documentsDirectory(), home("Documents"));
  EXPECT_EQ(paths_.picturesDirectory(), home("Pictures"));
  EXPECT_EQ(paths_.downloadsDirectory(), home("Downloads"));

  QDir().mkpath(home("config"));
  QFile dirs(home("config/user-dirs.dirs"));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  dirs.close();
  EXPECT_EQ(paths_.documentsDirectory(), home("Dokumente"));
  EXPECT_EQ(paths_.picturesDirectory(), home("Bilder"));

  qputenv("XDG_DOCUMENTS_DIR", home("env-docs").toUtf8());
  qputenv("XDG_PICTURES_DIR", home("env-pics").toUtf8());
  qputenv("XDG_DOWNLOAD_DIR", home("env-downloads").toUtf8());
  EXPECT_EQ(paths_.documentsDirectory(), home("env-docs"));
  EXPECT_EQ(paths_.picturesDirectory(), home("env-pics"));
  EXPECT_EQ(paths_.downloadsDirectory(), home("env-downloads"));
}

TEST_F(PathProviderTest, TemporaryFolderIsThePrivateOne) {
  QDir().mkpath(home("runtime"));
  QFile::setPermissions(home("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", home("runtime").toUtf8());
  const QString temp = paths_.temporaryDirectory();
  EXPECT_EQ(temp, home("runtime/tolvane/tmp"));
  EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
}

}  // namespace
}  // namespace platform
