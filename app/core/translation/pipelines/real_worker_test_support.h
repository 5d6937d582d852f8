#pragma once

// The real inference worker inside a CPU-capped job, behind a bridge, for the pipeline tests.
#include <memory>
#include <optional>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/translation/pipelines/onnx_session_loading.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "worker/worker_test_support.h"

namespace app::testing {

class RealWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::BinaryMessenger::link(appSide, hostSide);
    options.hostProgramDirectory = dir.filePath(QStringLiteral("host"));
    QDir().mkpath(options.hostProgramDirectory);
    options.supervisor.helloTimeout = std::chrono::seconds(5);
    std::string why;
    job = worker::testing::TestJob::make(
        platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap, 7000, &why);
    if (!job) GTEST_SKIP() << why;
    qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job->name()));
    qputenv("TOLVANE_TEST_WORKER_PROGRAM", QByteArray::fromStdString(worker::testing::workerProgram()));
    qputenv("QUORVEL_INFERENCE_WORKER", qgetenv("TOLVANE_TEST_LAUNCHER"));
    bridge = std::make_unique<NativeInferenceBridge>(appSide, coordinator, options);
  }
  void TearDown() override {
    if (bridge) common::waitForTask(bridge->dispose());
    bridge.reset();
    qunsetenv("QUORVEL_INFERENCE_WORKER");
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // The bridge's loader, remembering every session it handed out.
  NativeModelLoader loader() {
    return [this](QString path, InferenceExecutionPlan plan, QString label, InferencePriority priority,
                  QString taskKind) -> QCoro::Task<std::shared_ptr<NativeInferenceSession>> {
      auto session = co_await bridge->loadModel(path, plan, label, priority, taskKind);
      loaded.push_back(session);
      co_return session;
    };
  }

  static QString fixture(const QString& relative) {
    return qEnvironmentVariable("TRANSLATION_FIXTURES_DIR") + QLatin1Char('/') + relative;
  }
  // A copy of a fixture package (its files) in a folder of the test's own.
  QString copyPackage(const QString& package, const QString& into) {
    const QDir source(fixture(package));
    QDir().mkpath(into);
    for (const QString& name : source.entryList(QDir::Files)) QFile::copy(source.filePath(name), QDir(into).filePath(name));
    return into;
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  QTemporaryDir dir;
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger hostSide;
  InferenceResourceCoordinator coordinator;
  NativeInferenceBridge::Options options;
  std::unique_ptr<NativeInferenceBridge> bridge;
  std::optional<worker::testing::TestJob> job;
  std::vector<std::shared_ptr<NativeInferenceSession>> loaded;
};

// The error text of a task that must fail, or "" when it succeeded.
template <class T, class E = std::exception>
QString failureOf(QCoro::Task<T> task) {
  try {
    common::waitForTask(std::move(task));
  } catch (const E& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

}  // namespace app::testing
