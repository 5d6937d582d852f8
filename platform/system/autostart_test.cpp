#include "platform/system/autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::system {
namespace {

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  }
  QByteArray entry() const {
    QFile file(config_.path() + "/autostart/tolvane.desktop");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir config_;
};

TEST_F(AutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  EXPECT_FALSE(Autostart::isEnabled());
  EXPECT_TRUE(Autostart::disable());  // nothing there: still success
  ASSERT_TRUE(Autostart::enable("/opt/tolvane/tolvane_app"));
  EXPECT_EQ(Autostart::entryPath(), config_.path() + "/autostart/tolvane.desktop");
  EXPECT_TRUE(Autostart::isEnabled());
  EXPECT_EQ(entry(),
            "[Desktop Entry]\nType=Application\nName=Tolvane\nExec=\"/opt/tolvane/tolvane_app\" --background\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");

  // Enabling again follows the program to its new place.
  ASSERT_TRUE(Autostart::enable("/usr/local/bin/tolvane_app"));
  EXPECT_TRUE(entry().contains("Exec=\"/usr/local/bin/tolvane_app\" --background\n"));
  EXPECT_EQ(QDir(config_.path() + "/autostart").entryList(QDir::Files | QDir::Hidden).size(), 1);

  ASSERT_TRUE(Autostart::disable());
  EXPECT_FALSE(Autostart::isEnabled());
  EXPECT_FALSE(QFile::exists(Autostart::entryPath()));
}

TEST_F(AutostartTest, ExecLineQuotesAndEscapes) {
  const struct {
    QString path;
    QString exec;
  } cases[] = {
      {"/a b/app", R"("/a b/app" --background)"},
      {R"(/x"y/app)", R"("/x\\"y/app" --background)"},
      {"/x$HOME/app", R"("/x\\$HOME/app" --background)"},
      {"/x`id`/app", R"("/x\\`id\\`/app" --background)"},
      {R"(/x\y/app)", R"("/x\\\\y/app" --background)"},
      {"/100%/app", R"("/100%%/app" --background)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Autostart::execLine(c.path), c.exec) << c.path.toStdString();
}

TEST_F(AutostartTest, HiddenOrForeignEntriesReadAsOff) {
  QDir().mkpath(config_.path() + "/autostart");
  for (const QByteArray& content : {QByteArray("[Desktop Entry]\nExec=/x\nHidden=true\n"),
                                   QByteArray("[Desktop Entry]\nName=Tolvane\n"), QByteArray("garbage")}) {
    QFile file(Autostart::entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    EXPECT_FALSE(Autostart::isEnabled()) << content.constData();
  }
}

TEST_F(AutostartTest, BadProgramPathsAreRefusedAndLeaveNothing) {
  for (const QString& path : {QString("relative/app"), QString(""), QString("/a\nExec=/evil")}) {
    const common::Expected<void> enabled = Autostart::enable(path);
    ASSERT_FALSE(enabled) << path.toStdString();
    EXPECT_EQ(enabled.error().code, "autostartWriteFailed");
    EXPECT_FALSE(enabled.error().message.isEmpty());
  }
  EXPECT_FALSE(QFile::exists(Autostart::entryPath()));
}

}  // namespace
}  // namespace platform::system
