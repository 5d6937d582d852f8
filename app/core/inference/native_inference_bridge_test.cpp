// The bridge on both routes: the real worker (inside a CPU-capped job), a scripted worker for the
// request order around restarts, and the host channel answered by a stand-in handler (the host's
// own handler lives in the host program, which the app does not link).
#include "app/core/inference/native_inference_bridge.h"

#include <csignal>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/inference/inference_execution_plan_wire.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/inference_worker_errors.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "worker/worker_test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using namespace std::chrono_literals;
using common::Json;
using common::waitForTask;

constexpr std::uint32_t kHardCap = platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap;

QString fakeWorkerScript() {
  return qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/app/core/inference/testdata/fake_inference_worker.py";
}

InferenceExecutionPlan plan(const QString& requestId, const QString& taskKind = QStringLiteral("ocr")) {
  return InferenceExecutionPlan::localCpu(QStringLiteral("echo"), requestId, taskKind);
}

// Kills the shared worker and waits until the bridge has seen it go: the process id vanishes
// first, the supervisor's exit handling follows a few loop turns later.
void killWorker(NativeInferenceBridge& bridge) {
  ::kill(static_cast<pid_t>(*bridge.workerPid()), SIGKILL);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!bridge.workerPid()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(5s, &loop, &QEventLoop::quit);
  loop.exec();
  QEventLoop settle;
  QTimer::singleShot(200, &settle, &QEventLoop::quit);
  settle.exec();
}

template <class T>
QString errorOf(QCoro::Task<T> task) {
  try {
    waitForTask(std::move(task));
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

// The linked app and host sides of one engine's messenger, and a bridge on the app side.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::BinaryMessenger::link(appSide, hostSide);
    options.hostProgramDirectory = dir.filePath("host");
    QDir().mkpath(options.hostProgramDirectory);
    options.supervisor.helloTimeout = 5s;
  }
  void TearDown() override {
    if (bridge) waitForTask(bridge->dispose());
    bridge.reset();
    qunsetenv("QUORVEL_INFERENCE_WORKER");
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }
  NativeInferenceBridge& makeBridge() {
    bridge = std::make_unique<NativeInferenceBridge>(appSide, coordinator, options);
    return *bridge;
  }
  std::shared_ptr<NativeInferenceSession> load(const QString& path, const QString& requestId,
                                               const QString& taskKind = QStringLiteral("onnx")) {
    return waitForTask(bridge->loadModel(path, plan(requestId), QStringLiteral("ocr/rec.onnx"),
                                         InferencePriority::foreground, taskKind));
  }

  QTemporaryDir dir;
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger hostSide;
  InferenceResourceCoordinator coordinator;
  NativeInferenceBridge::Options options;
  std::unique_ptr<NativeInferenceBridge> bridge;
};

// --- host route ------------------------------------------------------------------------------

class HostRouteTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    host.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      calls.push_back(call);
      if (call.method == "loadModel") {
        reply.success({{"sessionId", 7}, {"inputs", {"x"}}, {"outputs", {"y", "z"}}});
      } else if (call.method == "run") {
        if (call.arguments["sessionId"] != 7) return reply.error("INFERENCE_NO_SESSION", "Unknown sessionId.");
        reply.success({{"shape", call.arguments["shape"]}, {"data", call.arguments["data"]}});
      } else if (call.method == "runMulti") {
        const auto& input = call.arguments["inputs"][0];
        reply.success({{"outputs", {{"y", {{"shape", input["shape"]}, {"data", input["data"]}, {"dtype", "float32"}}}}}});
      } else if (call.method == "unload") {
        reply.success();
      } else {
        reply.notImplemented();
      }
    });
  }
  platform::MethodChannel host{hostSide, QStringLiteral("app.inference")};
  std::vector<platform::MethodCall> calls;
};

TEST_F(HostRouteTest, WithoutAWorkerProgramEveryLoadUsesTheChannelEvenAfterTheProgramAppears) {
  qputenv("QUORVEL_INFERENCE_WORKER", dir.filePath("missing-worker").toUtf8());
  makeBridge();
  const auto session = load("/models/rec.onnx", "load-1");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "loadModel");
  EXPECT_EQ(calls[0].arguments["path"], "/models/rec.onnx");
  EXPECT_EQ(calls[0].arguments["executionPlan"], encodeExecutionPlan(plan("load-1")));
  EXPECT_EQ(session->sessionId(), 7);
  EXPECT_EQ(session->outputs(), QStringList({"y", "z"}));
  EXPECT_EQ(session->taskKind(), "ocr");
  EXPECT_FALSE(session->onWorkerRoute());
  EXPECT_FALSE(session->lastExecutionReport());  // the host's ONNX replies carry none
  EXPECT_TRUE(bridge->hostRouteOnly());

  // A worker beside the host now exists, but the bridge has already settled on the channel.
  QFile::copy(fakeWorkerScript(), options.hostProgramDirectory + "/tolvane_inference_worker");
  QFile::setPermissions(options.hostProgramDirectory + "/tolvane_inference_worker",
                        QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  load("/models/det.onnx", "load-2");
  EXPECT_EQ(calls.back().method, "loadModel");
  EXPECT_FALSE(bridge->workerPid());
}

TEST_F(HostRouteTest, RunsGoThroughTheChannel) {
  qputenv("QUORVEL_INFERENCE_WORKER", "relative/worker");
  makeBridge();
  const auto session = load("/models/rec.onnx", "load-1");

  const auto tensor = waitForTask(session->run(floatBytes({1.5f, -2.0f}), plan("run-1"), "y", {1, 2}));
  const auto& run = calls.back();
  EXPECT_EQ(run.method, "run");
  EXPECT_EQ(run.arguments["inputName"], "x");
  EXPECT_EQ(run.arguments["outputName"], "y");
  EXPECT_TRUE(run.arguments["data"].is_binary());
  EXPECT_EQ(run.arguments["executionPlan"]["request_id"], "run-1");
  EXPECT_EQ(tensor.shape, (std::vector<qint64>{1, 2}));
  EXPECT_EQ(tensor.asFloat32List(), (std::vector<float>{1.5f, -2.0f}));

  const auto outputs = waitForTask(session->runMulti({NativeTensorInput::float32("x", {2}, {3.0f, 4.0f})}, {"y"},
                                                     InferencePriority::background));
  EXPECT_EQ(calls.back().arguments["inputs"][0]["dtype"], "float32");
  EXPECT_TRUE(calls.back().arguments["executionPlan"]["request_id"].get<std::string>().starts_with("run-multi-7-"));
  EXPECT_EQ(outputs.at("y").asFloat32List(), (std::vector<float>{3.0f, 4.0f}));

  // The host is asked for the compact form; a reply without it makes the caller run the full output.
  EXPECT_EQ(errorOf(session->runOcrRecCompact(floatBytes({1.0f}), plan("c"), "x", "y", {1, 1, 1})),
            "CompactOutputUnsupportedException: host does not give ocr_rec_ctc_compact_v1");
  EXPECT_EQ(calls.back().arguments["outputMode"], "ocr_rec_ctc_compact_v1");
  EXPECT_EQ(errorOf(session->small100DecodeStep(2, "state", InferencePriority::interactive, "t")),
            "small100DecodeStateUnsupported");

  waitForTask(session->unload());
  EXPECT_EQ(calls.back().method, "unload");
  EXPECT_EQ(calls.back().arguments, Json({{"sessionId", 7}}));
}

TEST_F(HostRouteTest, HostErrorsReachTheCallerWithTheirCode) {
  qputenv("QUORVEL_INFERENCE_WORKER", dir.filePath("missing").toUtf8());
  host.setMethodCallHandler([](const platform::MethodCall&, platform::MethodReply reply) {
    reply.error("INFERENCE_RESOURCE_POLICY_UNAVAILABLE",
                "CPU hard cap could not be applied; local inference is blocked.");
  });
  makeBridge();
  try {
    load("/models/rec.onnx", "load-1");
    ADD_FAILURE() << "load succeeded";
  } catch (const ChannelError& error) {
    EXPECT_EQ(error.code(), "INFERENCE_RESOURCE_POLICY_UNAVAILABLE");
  }
  host.setMethodCallHandler([](const platform::MethodCall&, platform::MethodReply reply) { reply.success(); });
  EXPECT_EQ(errorOf(bridge->loadModel("/m.onnx", plan("l"), "m", InferencePriority::interactive, "ocr")),
            "loadModel returned null");
}

TEST_F(HostRouteTest, AWorkerThatFailsItsFirstStartSendsThisAndEveryLaterLoadToTheChannel) {
  qputenv("QUORVEL_INFERENCE_WORKER", fakeWorkerScript().toUtf8());
  qputenv("FAKE_WORKER_MODE", "exit_early");
  makeBridge();
  const auto session = load("/models/rec.onnx", "load-1");
  EXPECT_FALSE(session->onWorkerRoute());
  EXPECT_TRUE(bridge->hostRouteOnly());
  EXPECT_FALSE(bridge->workerPid());
  qputenv("FAKE_WORKER_MODE", "normal");
  EXPECT_FALSE(load("/models/det.onnx", "load-2")->onWorkerRoute());
  EXPECT_EQ(calls.size(), 2u);
}

// --- scripted worker: request order around restarts -------------------------------------------

class ScriptedWorkerTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    logPath = dir.filePath("lines.jsonl");
    qputenv("FAKE_WORKER_LOG", logPath.toUtf8());
    qputenv("FAKE_WORKER_MODE", "normal");
    qputenv("QUORVEL_INFERENCE_WORKER", fakeWorkerScript().toUtf8());
    makeBridge();
  }
  std::vector<Json> loggedLines() {
    QFile file(logPath);
    std::vector<Json> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const auto& line : file.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) lines.push_back(Json::parse(line.toStdString()));
    return lines;
  }
  QString logPath;
};

TEST_F(ScriptedWorkerTest, AfterAKillTheNextRunReloadsUnderTheNewGenerationFirst) {
  const auto session = load("/models/rec.onnx", "load-1");
  EXPECT_TRUE(session->onWorkerRoute());
  EXPECT_EQ(session->workerGeneration(), 1);
  // The load's task kind "onnx" stood for the plan's, which fills the report's task_kind.
  const auto report = session->lastExecutionReport()->fields;
  EXPECT_EQ(report["task_kind"], "ocr");
  EXPECT_EQ(report["model_id"], "ocr/rec.onnx");
  EXPECT_EQ(report["requested_priority"], "foreground");
  EXPECT_EQ(report["execution_report_compatibility"]["filled_fields"], Json({"task_kind", "model_id", "generation"}));
  EXPECT_EQ(report["worker_generation"], 1);
  EXPECT_EQ(report["worker_capabilities"], Json({"ocr_rec_ctc_compact_v1", "small100_decode_state_v1"}));

  killWorker(*bridge);
  const auto tensor = waitForTask(session->run(floatBytes({2.5f}), plan("run-1"), "y", {1}));
  EXPECT_EQ(tensor.asFloat32List(), std::vector<float>{2.5f});
  const auto lines = loggedLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["op"], "load_model");
  EXPECT_TRUE(lines[1]["request_id"].get<std::string>().starts_with("reload-"));
  EXPECT_EQ(lines[1]["generation"], 2);
  EXPECT_EQ(lines[1]["execution_plan"]["request_id"], lines[1]["request_id"]);
  EXPECT_EQ(lines[2]["op"], "run");
  EXPECT_EQ(lines[2]["request_id"], "run-1");
  EXPECT_EQ(lines[2]["session_id"], 1);  // the restarted worker's first session
  EXPECT_EQ(session->workerGeneration(), 2);
  EXPECT_EQ(session->lastExecutionReport()->fields["worker_generation"], 2);
}

TEST_F(ScriptedWorkerTest, UnloadAndDecodeEndSendNothingForAGoneWorker) {
  const auto session = load("/models/rec.onnx", "load-1");
  killWorker(*bridge);
  waitForTask(session->small100DecodeEnd("state-1", InferencePriority::interactive, "t-1"));
  waitForTask(bridge->loadModel("/models/det.onnx", plan("load-2"), "det", InferencePriority::interactive, "ocr"));
  // Generation 2 runs now; the first session belongs to generation 1.
  waitForTask(session->unload());
  EXPECT_EQ(session->sessionId(), 0);
  const auto lines = loggedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["request_id"], "load-2");
}

TEST_F(ScriptedWorkerTest, LoadsDuringTheFirstStartShareOneWorker) {
  auto first = bridge->loadModel("/models/det.onnx", plan("load-1"), "det", InferencePriority::interactive, "ocr");
  auto second = bridge->loadModel("/models/rec.onnx", plan("load-2"), "rec", InferencePriority::interactive, "ocr");
  const auto det = waitForTask(std::move(first));
  const auto rec = waitForTask(std::move(second));
  EXPECT_TRUE(det->onWorkerRoute() && rec->onWorkerRoute());
  EXPECT_EQ(det->workerGeneration(), 1);
  EXPECT_EQ(rec->workerGeneration(), 1);
  EXPECT_NE(det->sessionId(), rec->sessionId());
  EXPECT_EQ(loggedLines().size(), 2u);
}

TEST_F(ScriptedWorkerTest, AMalformedReplyIsAStateError) {
  const auto session = load("/models/rec.onnx", "load-1");
  const auto outcome = errorOf(session->runMulti({}, {"y"}, InferencePriority::interactive, QStringLiteral("m-1")));
  EXPECT_EQ(outcome, "Worker run_multi returned invalid outputs.");
  EXPECT_EQ(loggedLines().back()["request_id"], "m-1");
}

// --- the real worker ---------------------------------------------------------------------------

class RealWorkerBridgeTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    std::string why;
    job = worker::testing::TestJob::make(kHardCap, 7000, &why);
    if (!job) GTEST_SKIP() << why;
    qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job->name()));
    qputenv("TOLVANE_TEST_WORKER_PROGRAM", QByteArray::fromStdString(worker::testing::workerProgram()));
    qputenv("QUORVEL_INFERENCE_WORKER", qgetenv("TOLVANE_TEST_LAUNCHER"));
    makeBridge();
  }
  static QString fixture(const char* name) { return QString::fromStdString(worker::testing::fixture(name)); }
  std::optional<worker::testing::TestJob> job;
};

TEST_F(RealWorkerBridgeTest, RunsEveryOperationAndReloadsAfterAKill) {
  const auto echo = load(fixture("echo.onnx"), "load-echo");
  ASSERT_TRUE(echo->onWorkerRoute());
  EXPECT_EQ(echo->inputs(), QStringList{"x"});
  const auto loadReport = echo->lastExecutionReport()->fields;
  EXPECT_EQ(loadReport["request_id"], "load-echo");
  EXPECT_EQ(loadReport["worker_executable_path"], qgetenv("TOLVANE_TEST_LAUNCHER").toStdString());

  const auto output = waitForTask(echo->run(floatBytes({1.5f, 2.5f}), plan("run-1"), "y", {1, 2}));
  EXPECT_EQ(output.asFloat32List(), (std::vector<float>{1.5f, 2.5f}));
  EXPECT_EQ(output.shape, (std::vector<qint64>{1, 2}));

  // [batch 1, steps 2, classes 3]: rows that already sum to one are taken as probabilities.
  const auto compact = waitForTask(
      echo->runOcrRecCompact(floatBytes({0.1f, 0.7f, 0.2f, 0.6f, 0.3f, 0.1f}), plan("rec-1"), "x", "y", {1, 2, 3}));
  EXPECT_EQ(compact.indices, (std::vector<quint32>{1, 0}));
  EXPECT_NEAR(compact.probabilities[0], 0.7, 1e-6);
  EXPECT_EQ(compact.compactOutputBytes, 24);
  EXPECT_EQ(compact.legacyEquivalentOutputBytes, 24);

  const auto multi = load(fixture("multi_io.onnx"), "load-multi");
  const auto outputs = waitForTask(multi->runMulti(
      {NativeTensorInput::float32("a", {2}, {1.0f, 2.0f}), NativeTensorInput::int64("b", {1}, {21}),
       NativeTensorInput{"c", {1}, QByteArray(1, '\1'), "bool"}},
      {"a_plus_one", "b_twice", "c_not"}, InferencePriority::background));
  EXPECT_EQ(outputs.at("a_plus_one").asFloat32List(), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(outputs.at("b_twice").data, NativeTensorInput::int64("", {}, {42}).data);
  EXPECT_EQ(outputs.at("c_not").data, QByteArray(1, '\0'));
  EXPECT_EQ(multi->lastExecutionReport()->fields["requested_priority"], "background");

  const auto encoder = load(fixture("small100_encoder.onnx"), "load-encoder");
  const auto decoder = load(fixture("small100_decoder.onnx"), "load-decoder");
  ASSERT_TRUE(decoder->supportsSmall100DecodeStateWith(*encoder));
  const auto state = waitForTask(decoder->small100DecodeBegin(
      NativeTensorInput::int64("attention_mask", {1, 3}, {1, 1, 1}), encoder,
      NativeTensorInput::int64("input_ids", {1, 3}, {7, 5, 2}), InferencePriority::interactive, "translate-1"));
  EXPECT_FALSE(state.isEmpty());
  qint64 token = 2;
  for (const qint64 expected : {5, 19}) {
    token = waitForTask(decoder->small100DecodeStep(token, state, InferencePriority::interactive, "translate-1"));
    EXPECT_EQ(token, expected);
  }
  waitForTask(decoder->small100DecodeEnd(state, InferencePriority::interactive, "translate-1"));
  EXPECT_TRUE(QString::fromStdString(decoder->lastExecutionReport()->fields["request_id"].get<std::string>())
                  .startsWith("small100-decode-end-"));

  // A killed worker: the next run starts generation 2 and loads the model again before running.
  killWorker(*bridge);
  const auto again = waitForTask(echo->run(floatBytes({4.0f}), plan("run-2"), "y", {1}));
  EXPECT_EQ(again.asFloat32List(), std::vector<float>{4.0f});
  EXPECT_EQ(echo->workerGeneration(), 2);
  EXPECT_EQ(echo->lastExecutionReport()->fields["worker_generation"], 2);

  waitForTask(echo->unload());
  EXPECT_EQ(echo->sessionId(), 0);
  EXPECT_EQ(errorOf(decoder->small100DecodeStep(2, state, InferencePriority::interactive, "translate-2")),
            "Inference worker small100_decode_step_failed: small100 decode state is no longer available.");
}

}  // namespace
}  // namespace app
