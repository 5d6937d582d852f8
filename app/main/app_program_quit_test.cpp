// The real program quit while work is under way: a local OCR of a capture, a chat reply streaming
// from a loopback provider, a capture's history record being saved. Each quit (SIGTERM, the tray's
// exit row) must end the program normally, and nothing may resume into what the quit took away:
// with the program built with AddressSanitizer, its report would be in the log. Waits still pending
// when the loop stopped are not resumed, by design, so LeakSanitizer lists their frames at the end:
// hunt with ASAN_OPTIONS=detect_leaks=0. Rounds per case: 1, or TOLVANE_QUIT_ROUNDS (a longer
// hunt), each quitting a little later than the one before.
#include <algorithm>
#include <csignal>

#include "app/features/chat/bench/long_reply_streams.h"
#include "app/main/testing/loopback_ai_provider.h"
#include "app/main/testing/local_ocr_program_test.h"

namespace app {
namespace {

using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

enum class Work { ocr, chatStream, historySave };
enum class Quit { sigterm, trayExit };

const char* name(Work work) {
  switch (work) {
    case Work::ocr: return "a local OCR";
    case Work::chatStream: return "a chat reply streaming";
    case Work::historySave: return "a capture's history save";
  }
  return "";
}

class QuitProgramTest : public LocalOcrProgramTest {
 protected:
  void SetUp() override {
    LocalOcrProgramTest::SetUp();
    useAiProvider(program, loopbackAiProvider(server.baseUrl(), QStringLiteral("loopback")));
  }

  // Starts `work` in a program whose overlay is up; false when it could not be seen starting.
  bool startWork(Work work, qint64 pid) {
    const qsizetype logFrom = program.log().size();
    const QPoint from = kPicture.topLeft() + QPoint(20, 20);
    const QPoint to = kPicture.topLeft() + QPoint(220, 160);
    dragSelection(from, to);
    switch (work) {
      case Work::ocr:
        // The dock's first item, as the capture tests place it.
        click(QPoint(kDockFirstItemLeft + 28, to.y() + 24 + 8 + 31));
        return waitUntil([&] { return program.log().mid(logFrom).contains("\"target\":\"ocr\""); }, 30000);
      case Work::chatStream: {
        const auto streams = [&] {
          const std::vector<HttpRequest> asked = server.requests();
          return std::count_if(asked.begin(), asked.end(), [](const HttpRequest& r) { return r.path.endsWith("/chat/completions"); });
        };
        const auto before = streams();
        xdotool({"key", "ctrl+y"});
        if (!waitUntil([&] { return toolGroupWindow(pid, QSize(500, 380)).has_value(); }, 30000)) return false;
        xdotool({"type", "--delay", "10", " hi"});
        xdotool({"key", "Return"});
        return waitUntil([&] { return streams() > before; }, 30000);
      }
      case Work::historySave:
        xdotool({"key", "Return"});
        return waitUntil([&] { return !overlayShown(pid); }, 5000);
    }
    return false;
  }

  void quit(Quit how, QProcess* process) {
    if (how == Quit::sigterm) {
      ::kill(pid_t(process->processId()), SIGTERM);
      return;
    }
    const std::optional<QPoint> icon = trayIcon();
    ASSERT_TRUE(icon);
    // The menu's keys are lost while it is not up yet: again until the program goes.
    waitUntil([&] {
      const qsizetype opened = program.trace().count("tray menu dpi=");
      click(*icon, 3);
      if (waitUntil([&] { return program.trace().count("tray menu dpi=") > opened; }, 3000)) {
        QThread::msleep(300);
        xdotool({"key", "End"});  // the exit row is the last one
        xdotool({"key", "Return"});
      }
      return process->waitForFinished(3000) || process->state() == QProcess::NotRunning;
    }, 30000);
  }

  static bool sanitizerReport(const QString& log) {
    return log.contains("AddressSanitizer") || log.contains("LeakSanitizer") || log.contains("runtime error:");
  }

  // A reply that lasts 25 s, so that every quit comes while it streams.
  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own, .handler = [](const HttpRequest&) {
                               return bench::steadyStream(bench::markdownReply(1'600'000));
                             }}};
};

TEST_F(QuitProgramTest, AQuitWhileWorkIsUnderWayEndsTheProgramCleanly) {
  const int rounds = std::max(1, qEnvironmentVariableIntValue("TOLVANE_QUIT_ROUNDS"));
  struct Case {
    Work work;
    Quit quit;
  };
  const Case cases[] = {{Work::ocr, Quit::sigterm},        {Work::ocr, Quit::trayExit},
                        {Work::chatStream, Quit::sigterm}, {Work::chatStream, Quit::trayExit},
                        {Work::historySave, Quit::sigterm}, {Work::historySave, Quit::trayExit}};
  for (int round = 0; round < rounds; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(c.work)) + (c.quit == Quit::sigterm ? ", SIGTERM" : ", tray exit") + ", round " +
                   std::to_string(round + 1));
      const qsizetype logBefore = program.log().size();
      QProcess* process = startWithPicture();
      ASSERT_NE(process, nullptr) << program.log().toStdString();
      ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
      ASSERT_TRUE(startWork(c.work, process->processId())) << program.log().mid(logBefore).toStdString();
      QThread::msleep(150 * (round % 5));
      quit(c.quit, process);
      const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(30000);
      ASSERT_TRUE(ended) << "the program did not end\n"
                                                   << program.trace().right(4000).toStdString()
                                                   << program.log().mid(logBefore).toStdString();
      const QString log = program.log().mid(logBefore);
      EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << log.toStdString();
      EXPECT_EQ(process->exitCode(), 0) << log.toStdString();
      EXPECT_FALSE(sanitizerReport(log)) << log.toStdString();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace app
