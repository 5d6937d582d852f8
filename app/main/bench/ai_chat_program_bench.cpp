// The chat of the real program under a long reply, measured from outside. The program is started
// in private folders on the test display (run under scripts/test-session), its chat opened over a
// capture (Ctrl+0, a drag, Ctrl+Y) and its question sent to a loopback provider that streams a
// flood to the reply's bound or a steady 64 KB/s for 25 s. A probe beside it asks the program's
// single-instance channel every 5 ms, as a later start does, and times the answer: the window's
// loop answers it, so the longest answer is about the longest time that loop was held. Once the
// reply is in the program's conversation store (its history database), the program is stopped and
// started again, and the chat opened once more over the restored conversation.
// Counters per case: the longest answer of each iteration with the program idle for 3 s (the
// floor on this machine), as the chat first opens (empty), while
// the reply arrives and as the chat opens over the restored conversation (each from the capture's
// hand-off to 5 s after the window is up; min / median / max over the iterations), and the median
// answer while the reply arrives.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/features/chat/bench/long_reply_streams.h"
#include "app/main/testing/app_program_fixture.h"
#include "app/main/testing/loopback_ai_provider.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

enum class Reply { flood, steady };

// The longest and the median answer of the program's single-instance channel, asked every 5 ms
// on a thread of its own from start() to stop().
class AnswerProbe {
 public:
  explicit AnswerProbe(QString socketPath) : path_(std::move(socketPath)) {}
  ~AnswerProbe() { stop(); }
  void start() {
    answers_.clear();
    running_ = true;
    thread_ = std::thread([this] {
      // BENCH_GAP_LOG=ms: each answer that slow is printed with its monotonic end (for a profile).
      static const int logAbove = qEnvironmentVariableIntValue("BENCH_GAP_LOG");
      while (running_) {
        answers_.push_back(ask());
        if (logAbove > 0 && answers_.back() >= logAbove)
          std::fprintf(stderr, "answer %.1f ms ending at %.6f s\n", answers_.back(),
                       std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
        QThread::msleep(5);
      }
    });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  double longestMs() const { return answers_.empty() ? 0 : *std::max_element(answers_.begin(), answers_.end()); }
  double medianMs() const {
    std::vector<double> sorted = answers_;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }

 private:
  // One message, as a later start sends it (one the program does not act on), to its answer.
  double ask() const {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (socket.waitForConnected(5000)) {
      socket.write("Tolvane.Probe\n");
      socket.waitForBytesWritten(5000);
      while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < 10000)
        socket.waitForReadyRead(100);
    }
    return double(clock.nsecsElapsed()) / 1e6;
  }

  QString path_;
  std::atomic<bool> running_ = false;
  std::thread thread_;
  std::vector<double> answers_;
};

class ChatProgram {
 public:
  explicit ChatProgram(const QString& baseUrl) {
    // The program streams replies only from providers it knows to stream, by their id.
    useAiProvider(program, loopbackAiProvider(baseUrl, QStringLiteral("deepseek-local")));
  }
  ~ChatProgram() { stop(); }

  bool start() {
    const qsizetype registered = program.trace().count(" method=registerGlobalHotkey\n");
    process_ = program.start();
    return process_ && waitUntil([&] {
             return program.trace().count(" method=registerGlobalHotkey\n") > registered && trayIcon();
           }, 20000);
  }
  // As the user quits it: the program ends its windows and its store.
  void stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    ::kill(pid_t(process_->processId()), SIGTERM);
    if (!process_->waitForFinished(20000)) process_->kill();
    process_->waitForFinished(5000);
  }
  // Opens the chat over a capture of part of the display; gives its window. `handingOff` is called
  // just before the capture hands the selection to the chat.
  std::optional<QRect> openChat(const std::function<void()>& handingOff = {}) {
    const qint64 pid = process_->processId();
    const qsizetype presented = program.log().count("[capture] presented: ");
    xdotool({"key", "ctrl+0"});
    if (!waitUntil([&] { return program.log().count("[capture] presented: ") > presented && hasKeyboardFocus(pid); }, 5000))
      return std::nullopt;
    QThread::msleep(250);  // Qt takes the window manager's focus change a moment later
    dragSelection({300, 300}, {600, 500});
    if (handingOff) handingOff();
    xdotool({"key", "ctrl+y"});
    std::optional<QRect> window;
    waitUntil([&] { return (window = toolGroupWindow(pid, QSize(500, 380))).has_value(); }, 10000);
    return window;
  }
  // The composer's send button, at the window's bottom right.
  static void send(const QRect& window) { click(window.bottomRight() - QPoint(45, 31)); }
  // The longest reply in the store once it no longer arrives; 0 before.
  qsizetype storedReplyUnits() const {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT max(length(content)) FROM ai_messages WHERE role = 'assistant' AND status <> 'sending'"})
        .trimmed()
        .toLongLong();
  }
  QString socketPath() const { return program.path("runtime/tolvane/Tolvane.TestInstance.socket"); }

  StagedProgram program;

 private:
  QProcess* process_ = nullptr;
};

// BENCH_ITERATIONS overrides the three iterations.
int benchIterations() { return qEnvironmentVariableIsSet("BENCH_ITERATIONS") ? qEnvironmentVariableIntValue("BENCH_ITERATIONS") : 3; }

std::vector<double> sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values;
}

void BM_LongReplyInTheProgram(benchmark::State& state) {
  const auto reply = Reply(state.range(0));
  const QString steady = reply == Reply::flood ? QString() : bench::markdownReply(1'600'000);
  LoopbackHttpServer server({.threading = LoopbackHttpServer::Threading::own, .handler = [&](const HttpRequest&) {
                               return reply == Reply::flood ? ai::testing::floodingStream() : bench::steadyStream(steady);
                             }});
  std::vector<double> idle, opening, arriving, restored, medians;
  qsizetype units = 0;
  for (auto _ : state) {
    ChatProgram chat(server.baseUrl());
    if (!chat.start()) return state.SkipWithError("the program did not start");
    AnswerProbe probe(chat.socketPath());
    // The floor: the program started and doing nothing for 3 s.
    probe.start();
    QThread::sleep(3);
    probe.stop();
    idle.push_back(probe.longestMs());
    std::optional<QRect> window = chat.openChat([&] { probe.start(); });
    if (window) QThread::sleep(5);
    probe.stop();
    if (!window) return state.SkipWithError("the chat did not open");
    opening.push_back(probe.longestMs());
    probe.start();
    ChatProgram::send(*window);
    waitUntil([&] { return (units = chat.storedReplyUnits()) > 1'000'000; }, 90'000);
    QThread::sleep(3);
    probe.stop();
    arriving.push_back(probe.longestMs());
    medians.push_back(probe.medianMs());
    if (units <= 1'000'000) {
      saveShot(grabDesktop(), *window, "chat-program-no-reply.png");
      std::fprintf(stderr, "%s\n", qPrintable(chat.program.log().right(4000)));
      return state.SkipWithError("the reply never reached the store");
    }
    saveShot(grabDesktop(), *window, reply == Reply::flood ? "chat-program-flood.png" : "chat-program-steady.png");

    // Started again: the conversation comes back from the store as the chat opens.
    chat.stop();
    if (!chat.start()) return state.SkipWithError("the program did not start again");
    window = chat.openChat([&] { probe.start(); });
    if (window) QThread::sleep(5);
    probe.stop();
    if (!window) return state.SkipWithError("the chat did not open again");
    restored.push_back(probe.longestMs());
    saveShot(grabDesktop(), *window, reply == Reply::flood ? "chat-program-flood-restored.png" : "chat-program-steady-restored.png");
  }
  for (const auto& [name, values] : {std::pair("idle", sorted(idle)), std::pair("opening", sorted(opening)), std::pair("arriving", sorted(arriving)),
                                     std::pair("restored", sorted(restored))}) {
    if (values.empty()) continue;
    state.counters[std::string(name) + "_longest_min_ms"] = values.front();
    state.counters[std::string(name) + "_longest_median_ms"] = values[values.size() / 2];
    state.counters[std::string(name) + "_longest_max_ms"] = values.back();
  }
  if (!medians.empty()) state.counters["arriving_median_answer_ms"] = sorted(medians)[medians.size() / 2];
  state.counters["reply_units"] = double(units);
}
BENCHMARK(BM_LongReplyInTheProgram)
    ->ArgNames({"reply"})
    ->Arg(int(Reply::flood))
    ->Arg(int(Reply::steady))
    ->Iterations(benchIterations())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("TOLVANE_BIN_DIR")) qputenv("TOLVANE_BIN_DIR", TOLVANE_BIN_DIR_DEFAULT);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
