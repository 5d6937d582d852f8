// The supervisor against a scripted worker: hello rules, reply matching, time-outs, exits, dispose.
#include "app/core/inference/inference_worker_supervisor.h"

#include <csignal>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/inference/inference_worker_errors.h"
#include "common/testing/spin_until.h"
#include "common/wait_for_task.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using namespace std::chrono_literals;
using common::testing::spinUntil;

struct Outcome {
  std::optional<InferenceWorkerResult> result;
  QString error;
  bool done = false;
};

QCoro::Task<void> track(QCoro::Task<InferenceWorkerResult> task, Outcome& outcome) {
  try {
    outcome.result = co_await task;
  } catch (const std::exception& error) {
    outcome.error = QString::fromUtf8(error.what());
  }
  outcome.done = true;
}

common::Json op(const char* name) { return common::Json{{"op", name}}; }

class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    logPath = dir.filePath("lines.jsonl");
    qputenv("FAKE_WORKER_LOG", logPath.toUtf8());
    qputenv("FAKE_WORKER_MODE", "normal");
    // Generous: a loaded machine can take seconds to start Python; the hello cases set their own.
    options.helloTimeout = 10s;
    options.requestTimeout = 400ms;
    options.shutdownGrace = 300ms;
    options.clock = &clock;
  }
  void TearDown() override {
    if (supervisor) common::waitForTask(supervisor->dispose());
  }

  InferenceWorkerSupervisor& make(const char* mode, QString program = script()) {
    qputenv("FAKE_WORKER_MODE", mode);
    supervisor = std::make_unique<InferenceWorkerSupervisor>(program, coordinator, options);
    return *supervisor;
  }
  static QString script() {
    return qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/app/core/inference/testdata/fake_inference_worker.py";
  }
  InferenceWorkerResult run(const char* name, const QString& id) {
    return common::waitForTask(supervisor->run(op(name), InferencePriority::interactive, id, "ocr"));
  }
  QString runError(const char* name, const QString& id) {
    try {
      run(name, id);
    } catch (const std::exception& error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }
  QStringList loggedLines() {
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  QString logPath;
  common::ManualClock clock{1'765'792'800'000'000};  // 2025-12-15 10:00:00.000 UTC
  InferenceResourceCoordinator coordinator;
  InferenceWorkerSupervisor::Options options;
  std::unique_ptr<InferenceWorkerSupervisor> supervisor;
};

TEST_F(SupervisorTest, HelloStartsGenerationOneAndRequestsCarryIdsAndDeadline) {
  options.requestTimeout = InferenceWorkerSupervisor::Options{}.requestTimeout;
  auto& s = make("normal");
  common::waitForTask(s.start());
  EXPECT_EQ(s.state(), InferenceWorkerState::running);
  EXPECT_EQ(s.generation(), 1);
  EXPECT_TRUE(s.supportsCapability("ocr_rec_ctc_compact_v1"));
  EXPECT_TRUE(s.supportsCapability("small100_decode_state_v1"));
  EXPECT_FALSE(s.supportsCapability("other"));
  EXPECT_TRUE(s.processId().has_value());

  const auto result = common::waitForTask(
      s.run(common::Json{{"op", "echo"}, {"session_id", 4}}, InferencePriority::foreground, "req-1", "ocr"));
  EXPECT_TRUE(result.ok());
  ASSERT_TRUE(result.executionReport());
  EXPECT_EQ((*result.executionReport())["request_id"], "req-1");
  EXPECT_EQ(common::writeJson(result.message["echo"]),
            R"({"type":"run","op":"echo","session_id":4,"request_id":"req-1","generation":1,"deadline_ms":1765792920000})");
  EXPECT_TRUE(coordinator.isIdle());

  common::waitForTask(s.dispose());
  EXPECT_EQ(s.state(), InferenceWorkerState::stopped);
  EXPECT_FALSE(s.supportsCapability("ocr_rec_ctc_compact_v1"));
  EXPECT_EQ(run("echo", "req-2").message["generation"], 2) << "a reused supervisor starts the next generation";
}

TEST_F(SupervisorTest, StartFailures) {
  struct Case {
    const char* mode;
    QString program;
    std::chrono::milliseconds helloTimeout;
    QString error;
  };
  const Case cases[] = {
      {"protocol2", script(), 10s, "InferenceWorkerException: Unsupported worker protocol: 2"},
      {"no_hello", script(), 500ms, "InferenceWorkerException: Worker hello timed out."},
      {"late_hello", script(), 500ms, "InferenceWorkerException: Worker hello timed out."},
      {"exit_early", script(), 10s, "InferenceWorkerException: Worker exited before hello with code 7."},
      {"normal", dir.filePath("missing-worker"), 10s,
       "InferenceWorkerException: Cannot start the inference worker " + dir.filePath("missing-worker") + ": "},
  };
  for (const auto& c : cases) {
    options.helloTimeout = c.helloTimeout;
    auto& s = make(c.mode, c.program);
    QString error;
    try {
      common::waitForTask(s.start());
    } catch (const InferenceWorkerStartException& e) {
      error = QString::fromUtf8(e.what());
    } catch (const InferenceWorkerExitedException& e) {
      error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.startsWith(c.error)) << c.mode << ": " << error.toStdString();
    spinUntil([&] { return s.state() == InferenceWorkerState::stopped; }, 100ms);
    EXPECT_EQ(s.state(), InferenceWorkerState::stopped) << c.mode;
    EXPECT_EQ(s.generation(), 0) << c.mode;
    EXPECT_FALSE(s.processId()) << c.mode << ": the process is gone";
  }
}

TEST_F(SupervisorTest, BlankLinesAreSkippedAndMixedCapabilitiesGiveNone) {
  auto& blank = make("blank_lines");
  common::waitForTask(blank.start());
  EXPECT_TRUE(blank.supportsCapability("ocr_rec_ctc_compact_v1"));
  common::waitForTask(blank.dispose());

  auto& mixed = make("bad_capabilities");
  common::waitForTask(mixed.start());
  EXPECT_EQ(mixed.state(), InferenceWorkerState::running);
  EXPECT_TRUE(mixed.capabilities().isEmpty());
  EXPECT_FALSE(mixed.supportsCapability("ocr_rec_ctc_compact_v1"));
}

TEST_F(SupervisorTest, FailedResultIsStillAResult) {
  make("normal");
  const auto result = run("fail", "r");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.message["error_code"], "run_failed");
  EXPECT_EQ(supervisor->state(), InferenceWorkerState::running);
}

TEST_F(SupervisorTest, ReplyOfAnotherGenerationIsIgnoredAndTheRequestTimesOut) {
  make("normal");
  EXPECT_EQ(runError("wrong_generation", "late"), "InferenceWorkerException: Worker request timed out: late");
  EXPECT_EQ(supervisor->state(), InferenceWorkerState::stopped);
  EXPECT_TRUE(coordinator.isIdle());
  EXPECT_EQ(run("echo", "after").message["generation"], 2);
}

TEST_F(SupervisorTest, TimeoutKillsTheWorkerAndFailsEveryPendingRequest) {
  make("normal");
  common::waitForTask(supervisor->start());
  const auto pid = *supervisor->processId();
  Outcome first, second;
  auto a = track(supervisor->run(op("hang"), InferencePriority::interactive, "a", "ocr"), first);
  // Queued after the first was written, so its queue time-out ends after the first's reply time-out.
  spinUntil([&] { return loggedLines().size() == 1; });
  auto b = track(supervisor->run(op("echo"), InferencePriority::background, "b", "ocr"), second);
  spinUntil([&] { return first.done && second.done; });
  EXPECT_EQ(first.error, "InferenceWorkerException: Worker request timed out: a");
  // The second request got its lease only after the worker was given up.
  EXPECT_EQ(second.error, "InferenceWorkerException: Worker is not running.");
  spinUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; });
  EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the hung worker was killed";
  EXPECT_TRUE(coordinator.isIdle());
}

TEST_F(SupervisorTest, GarbageLineIsAProtocolFailure) {
  make("normal");
  try {
    run("garbage", "g");
    FAIL();
  } catch (const InferenceWorkerProtocolFailureException& error) {
    EXPECT_STREQ(error.what(), "InferenceWorkerException: Worker stdout contained malformed JSONL.");
  }
  EXPECT_EQ(supervisor->state(), InferenceWorkerState::stopped);
  EXPECT_EQ(run("echo", "next").message["generation"], 2);
}

TEST_F(SupervisorTest, ExitMidRequestFailsItAndTheNextRunRestarts) {
  make("normal");
  EXPECT_EQ(runError("exit", "x"), "InferenceWorkerException: Worker generation 1 exited with code 3.");
  Outcome hung;
  auto h = track(supervisor->run(op("hang"), InferencePriority::interactive, "h", "ocr"), hung);
  spinUntil([&] { return supervisor->state() == InferenceWorkerState::running && !coordinator.isIdle(); });
  EXPECT_EQ(supervisor->generation(), 2);
  ::kill(static_cast<pid_t>(*supervisor->processId()), SIGKILL);
  spinUntil([&] { return hung.done; });
  EXPECT_EQ(hung.error, "InferenceWorkerException: Worker generation 2 exited with code 9.");
  EXPECT_EQ(run("echo", "after-kill").message["generation"], 3);
}

TEST_F(SupervisorTest, DuplicateIdFailsWhileTheFirstWaitsForItsLease) {
  make("normal");
  common::waitForTask(supervisor->start());
  const auto held = common::waitForTask(coordinator.acquire(InferencePriority::interactive, "translation"));
  Outcome first;
  auto a = track(supervisor->run(op("echo"), InferencePriority::interactive, "same", "ocr"), first);
  spinUntil([&] { return coordinator.waitingCount() == 1; });
  EXPECT_EQ(runError("echo", "same"), "InferenceWorkerException: Duplicate worker request: same");
  coordinator.release(held);
  spinUntil([&] { return first.done; });
  EXPECT_TRUE(first.result && first.result->ok());
}

TEST_F(SupervisorTest, LateCancelAnswerNeverCompletesANewerRequestWithTheSameId) {
  make("normal");
  Outcome slow;
  auto a = track(supervisor->run(op("slow"), InferencePriority::interactive, "x", "ocr"), slow);
  spinUntil([&] { return loggedLines().size() == 1; });
  supervisor->cancel("x");
  supervisor->cancel("not-pending");
  spinUntil([&] { return slow.done; });
  ASSERT_TRUE(slow.result) << slow.error.toStdString();
  // The worker answers the cancel 0.2 s later, while this second "x" is pending.
  const auto again = run("echo", "x");
  EXPECT_TRUE(again.ok());

  const auto lines = loggedLines();
  ASSERT_EQ(lines.size(), 3);
  const auto cancel = *common::parseJson(lines[1].toStdString());
  EXPECT_EQ(cancel["type"], "cancel");
  EXPECT_EQ(cancel["cancels_request_id"], "x");
  EXPECT_NE(cancel["request_id"], "x");
  EXPECT_EQ(cancel["generation"], 1);
}

TEST_F(SupervisorTest, DisposeFailsPendingRequestsAndKillsAWorkerThatIgnoresShutdown) {
  for (const char* mode : {"normal", "ignore_shutdown"}) {
    auto& s = make(mode);
    Outcome hung;
    auto h = track(s.run(op("hang"), InferencePriority::interactive, "h", "ocr"), hung);
    spinUntil([&] { return loggedLines().size() == 1; });
    const auto pid = *s.processId();
    common::waitForTask(s.dispose());
    spinUntil([&] { return hung.done; });
    EXPECT_EQ(hung.error, "InferenceWorkerException: Worker disposed.") << mode;
    EXPECT_EQ(s.state(), InferenceWorkerState::stopped);
    spinUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; });
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << mode;
    EXPECT_TRUE(loggedLines().last().contains("shutdown")) << mode;
    QFile::remove(logPath);
  }
  // Without a worker, dispose only settles the state.
  auto& idle = make("normal");
  common::waitForTask(idle.dispose());
  EXPECT_EQ(idle.state(), InferenceWorkerState::stopped);
}

}  // namespace
}  // namespace app
