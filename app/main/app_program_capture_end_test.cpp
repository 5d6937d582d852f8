// The end of a capture in the real program: what the user is told after Enter and after Ctrl+S
// while the main window stays hidden, and which capture files outlive the program (none: a quit or
// a SIGTERM removes them, and a start removes what a killed run left); a settings window open before
// a capture comes back after a hand-off.
#include "app/main/testing/app_program_fixture.h"

#include <QRegularExpression>

#include <csignal>

namespace app {
namespace {

class CaptureEndProgramTest : public CaptureProgramTest {
 protected:
  // The title of each visible window of the process: a notice window is titled by its message.
  static QStringList windowTitles(qint64 pid) {
    QStringList titles;
    for (const QString& id : visibleWindowIds(pid))
      titles.append(run("xdotool", {"getwindowname", id}).trimmed());
    return titles;
  }
  QStringList captureFiles() const {
    QStringList files;
    const QDir tmp(program.path("runtime/tolvane/tmp"));
    for (const QString& name : tmp.entryList({"tolvane_*"}, QDir::Files)) files.append(name);
    for (const QString& name : QDir(tmp.filePath("tolvane-session")).entryList(QDir::Files | QDir::Hidden))
      files.append("tolvane-session/" + name);
    return files;
  }
  static bool endsCleanly(QProcess* process) {
    ::kill(pid_t(process->processId()), SIGTERM);
    return process->waitForFinished(15000) && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
  }
};

TEST_F(CaptureEndProgramTest, EnterAndCtrlSEachTellWhatHappenedWithTheMainWindowHidden) {
  QTemporaryDir saves;
  program.setPreference("settings.saveDir", saves.path());
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();

  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(10, 10), kPicture.topLeft() + QPoint(130, 90));
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitUntil([&] { return windowTitles(pid).contains(QStringLiteral("已复制到剪贴板")); }, 5000))
      << windowTitles(pid).join(" | ").toStdString() << program.log().toStdString();
  EXPECT_FALSE(mainWindow(pid)) << "the notice does not bring the main window back";
  EXPECT_TRUE(waitUntil([&] { return historyRecords() == 1; }, 5000));

  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(20, 20), kPicture.topLeft() + QPoint(140, 100));
  xdotool({"key", "ctrl+s"});
  // Only the finished picture: the save writes a temporary file beside it first and renames it.
  const auto pictures = [&] { return QDir(saves.path()).entryList({QStringLiteral("*.png")}, QDir::Files); };
  ASSERT_TRUE(waitUntil([&] { return pictures().size() == 1; }, 5000)) << program.log().toStdString();
  const QString saved = pictures().value(0);
  EXPECT_TRUE(waitUntil([&] { return windowTitles(pid).contains(QStringLiteral("已保存：") + saved); }, 5000))
      << windowTitles(pid).join(" | ").toStdString();
  EXPECT_FALSE(mainWindow(pid));
  QThread::msleep(500);  // nor a second record a moment later
  EXPECT_EQ(historyRecords(), 1) << "a save to a file is not a capture archived in history";
  EXPECT_TRUE(endsCleanly(process));
}

// The settings window open before a capture is back once Ctrl+Y has handed the selection to the
// AI chat, which opens beside it.
TEST_F(CaptureEndProgramTest, ASettingsWindowOpenBeforeACtrlYHandOffComesBack) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  std::optional<QRect> settings = showMainWindow(process);  // a second start shows the settings
  ASSERT_TRUE(settings) << "no settings window";

  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  EXPECT_FALSE(mainWindow(pid)) << "the settings window is out of the way while the overlay shows";
  dragSelection(kPicture.topLeft() + QPoint(10, 10), kPicture.topLeft() + QPoint(200, 150));
  xdotool({"key", "ctrl+y"});
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid) && toolGroupWindow(pid, {300, 300}).has_value(); }, 10000))
      << "no chat window after Ctrl+Y\n" << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return mainWindow(pid) == settings; }, 5000))
      << "the settings window did not come back where it was";
  EXPECT_TRUE(endsCleanly(process));
}

TEST_F(CaptureEndProgramTest, SigtermDuringTheOverlayAndAStartLeaveNoCaptureFiles) {
  // What a killed run leaves: a desktop grab, a tool input, OCR inputs and a session crop.
  const QString tmp = program.path("runtime/tolvane/tmp");
  ASSERT_TRUE(QDir().mkpath(tmp + "/tolvane-session"));
  QFile::setPermissions(program.path("runtime/tolvane"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(tmp + "/tolvane-session", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const char* name : {"tolvane_1765843200123.png", "tolvane_tool_input_1765843200123456.png",
                           "tolvane_ocr_crop_1765843200123456.png", "tolvane_ocr_upload_1765843200123456.png",
                           "tolvane-session/capture-1765843200123456.png"}) {
    QFile file(tmp + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
  }
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  EXPECT_EQ(captureFiles(), QStringList()) << "a start sweeps what a killed run left";

  // A confirmed capture leaves its session crop while the program runs.
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(10, 10), kPicture.topLeft() + QPoint(110, 90));
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return captureFiles().filter("tolvane-session/").size() == 1 && historyRecords() == 1; }, 5000))
      << captureFiles().join(" ").toStdString();
  // The capture's end is acknowledged after its notice; the next one starts after that.
  ASSERT_TRUE(waitUntil([&] { return program.log().count("[capture] ended") == 1; }, 5000)) << program.log().toStdString();
  // SIGTERM with the overlay up: its desktop grab and the session crop go with the program.
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !captureFiles().filter(QRegularExpression("^tolvane_\\d+\\.png$")).isEmpty(); }, 3000));
  EXPECT_TRUE(endsCleanly(process)) << program.log().toStdString();
  EXPECT_EQ(captureFiles(), QStringList());
}

}  // namespace
}  // namespace app
