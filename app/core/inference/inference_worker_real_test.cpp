// The supervisor driving the real worker program inside a CPU-capped job.
#include "app/core/inference/inference_worker_supervisor.h"

#include <csignal>

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/inference/inference_execution_plan_wire.h"
#include "app/core/inference/inference_worker_errors.h"
#include "common/wait_for_task.h"
#include "worker/worker_test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

constexpr std::uint32_t kHardCap = platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap;

class RealWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    job_ = worker::testing::TestJob::make(kHardCap, 7000, &why);
    if (!job_) GTEST_SKIP() << why;
    qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job_->name()));
    qputenv("TOLVANE_TEST_WORKER_PROGRAM", QByteArray::fromStdString(worker::testing::workerProgram()));
    supervisor_ = std::make_unique<InferenceWorkerSupervisor>(
        qEnvironmentVariable("TOLVANE_TEST_LAUNCHER"), coordinator_);
  }
  void TearDown() override {
    if (supervisor_) common::waitForTask(supervisor_->dispose());
    supervisor_.reset();
    // Let the dropped processes be reaped so the job can be removed.
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }

  InferenceWorkerResult run(common::Json payload, const QString& id) {
    return common::waitForTask(supervisor_->run(std::move(payload), InferencePriority::interactive, id, "ocr"));
  }
  qint64 load(const QString& id) {
    const auto plan = InferenceExecutionPlan::localCpu("echo", id, "ocr");
    const auto reply = run({{"op", "load_model"}, {"path", worker::testing::fixture("echo.onnx")},
                            {"execution_plan", encodeExecutionPlan(plan)}},
                           id);
    EXPECT_TRUE(reply.ok()) << common::writeJson(reply.message);
    EXPECT_EQ(reply.executionReport().value_or(common::Json::object())["request_id"], id.toStdString());
    return reply.message.value("session_id", std::int64_t{0});
  }
  common::Json echoRun(qint64 session) {
    // One float32 1.5, little-endian, in base64.
    return {{"op", "run"}, {"session_id", session}, {"input_name", "x"}, {"output_name", "y"},
            {"shape", {1}}, {"dtype", "float32"}, {"data_base64", "AADAPw=="},
            {"execution_plan", encodeExecutionPlan(InferenceExecutionPlan::localCpu("echo", "r", "ocr"))}};
  }

  std::optional<worker::testing::TestJob> job_;
  InferenceResourceCoordinator coordinator_;
  std::unique_ptr<InferenceWorkerSupervisor> supervisor_;
};

TEST_F(RealWorkerTest, HelloLoadRunAndErrorsComeBackAsResults) {
  common::waitForTask(supervisor_->start());
  EXPECT_EQ(supervisor_->generation(), 1);
  EXPECT_TRUE(supervisor_->supportsCapability("ocr_rec_ctc_compact_v1"));
  EXPECT_TRUE(supervisor_->supportsCapability("small100_decode_state_v1"));

  const qint64 session = load("load-1");
  ASSERT_GT(session, 0);
  const auto output = run(echoRun(session), "run-1");
  ASSERT_TRUE(output.ok()) << common::writeJson(output.message);
  EXPECT_EQ(output.tensors.bytesOf(&output.message["data_base64"]), QByteArray::fromBase64("AADAPw=="));

  const auto unknown = run({{"op", "no_such_op"}}, "bad-1");
  EXPECT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.message["error_code"], "bad_operation");
  EXPECT_EQ(supervisor_->state(), InferenceWorkerState::running);
}

TEST_F(RealWorkerTest, KilledWorkerFailsItsRequestAndTheNextRunReloadsUnderGenerationTwo) {
  const qint64 session = load("load-1");
  const auto pid = *supervisor_->processId();
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  try {
    // Whichever comes first, the write or the exit, the request fails with the worker's end.
    run(echoRun(session), "run-after-kill");
    ADD_FAILURE() << "a request to a killed worker succeeded";
  } catch (const InferenceWorkerException& error) {
    EXPECT_TRUE(error.message().startsWith("Worker generation 1 exited with code ") ||
                error.message() == "Worker is not running.")
        << error.message().toStdString();
  }
  // Sessions of the old generation are gone; the model is loaded again into generation 2.
  const auto stale = run(echoRun(session), "stale-session");
  EXPECT_EQ(supervisor_->generation(), 2);
  EXPECT_FALSE(stale.ok());
  EXPECT_EQ(stale.message["error_code"], "run_failed");
  const qint64 reloaded = load(QStringLiteral("reload-%1").arg(common::systemClock().wallMicros()));
  EXPECT_TRUE(run(echoRun(reloaded), "run-2").ok());
  EXPECT_EQ(run(echoRun(reloaded), "run-3").message["generation"], 2);
}

}  // namespace
}  // namespace app
