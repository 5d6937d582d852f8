// The chat tab of the real program opened at once by a capture, start after start, each start
// right after the one before was killed (SIGKILL): its conversation saves, keyring reads and
// window state are left half done. The tab must come up and stay up every time. Rounds: 2, or
// TOLVANE_RESTART_ROUNDS (a longer hunt, as under AddressSanitizer).
#include "app/main/testing/app_program_fixture.h"
#include "app/main/testing/loopback_ai_provider.h"

#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

class ChatRestartProgramTest : public CaptureProgramTest {
 protected:
  void SetUp() override {
    CaptureProgramTest::SetUp();
    useAiProvider(program, loopbackAiProvider(server.baseUrl(), QStringLiteral("loopback")));
    // No reply comes: a start is killed while its chat still waits for one.
    server.setHandler([](const HttpRequest&) {
      HttpReply reply;
      reply.silent = true;
      return reply;
    });
  }
  static std::optional<QRect> chatWindow(qint64 pid) { return toolGroupWindow(pid, QSize(500, 380)); }

  LoopbackHttpServer server;
};

TEST_F(ChatRestartProgramTest, TheChatOpensAndStaysUpRightAfterTheStartBeforeWasKilled) {
  const int rounds = std::max(2, qEnvironmentVariableIntValue("TOLVANE_RESTART_ROUNDS"));
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("start " + std::to_string(round + 1));
    QProcess* process = startWithPicture();
    ASSERT_NE(process, nullptr) << program.log().toStdString();
    const qint64 pid = process->processId();
    const auto alive = [&] { return process->state() == QProcess::Running; };
    ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
    dragSelection(kPicture.topLeft() + QPoint(20, 20), kPicture.topLeft() + QPoint(220, 160));
    xdotool({"key", "ctrl+y"});
    std::optional<QRect> chat;
    waitUntil([&] { return !alive() || (chat = chatWindow(pid)).has_value(); }, 10000);
    ASSERT_TRUE(alive()) << "the program ended as its chat opened\n" << program.log().toStdString();
    ASSERT_TRUE(chat) << program.log().toStdString();
    // Killed at a different point of the tab's start each round; every other round after a send.
    if (round % 2 == 1) {
      xdotool({"type", "--delay", "10", " hi"});
      xdotool({"key", "Return"});
    }
    waitUntil([&] { return !alive(); }, 300 * (round % 4));
    ASSERT_TRUE(alive()) << "the program ended with its chat open\n" << program.log().toStdString();
    process->kill();
    process->waitForFinished(5000);
  }
}

}  // namespace
}  // namespace app
