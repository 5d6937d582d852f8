// A 1280 x 1280 text detection through the app's worker route (session, supervisor, transport,
// the real worker process) against the same ONNX Runtime run inside this process, warm.
// Both run inside one CPU-capped job, as the host runs them. Run it on a quiet machine, pinned:
//   taskset -c 0-5 build/bin/worker_route_bench
// BENCH_CPU_THREADS sets the runtime's intra-op threads (4 by default) on both routes.
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/inference_worker_supervisor.h"
#include "app/core/inference/native_inference_session.h"
#include "common/wait_for_task.h"
#include "platform/onnx_runtime/ort_api.h"
#include "platform/system/cpu_cap_job.h"

namespace {

constexpr std::int64_t kSide = 1280;
constexpr const char* kInput = "x";
constexpr const char* kOutput = "sigmoid_0.tmp_0";

int threads() {
  const char* value = std::getenv("BENCH_CPU_THREADS");
  return value ? std::atoi(value) : 4;
}

QString detectorPath() {
  return qEnvironmentVariable("TOLVANE_DEPS_DIR", QDir::homePath() + "/.cache/tolvane-deps") +
         "/ocr-models-1.4.2/package/assets/ch_PP-OCRv4_det_infer.onnx";
}

const QByteArray& image() {
  static const QByteArray bytes = [] {
    std::vector<float> pixels(3 * kSide * kSide);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i % 251) / 251.f;
    return app::floatBytes(pixels);
  }();
  return bytes;
}

void check(OrtStatus* status) {
  if (status != nullptr) throw std::runtime_error(platform::OrtStatusMessage(status));
}

// The session options the worker gives a CPU session.
platform::OrtSessionPtr openInProcess() {
  const OrtApi* api = platform::GetOrtApi();
  OrtSessionOptions* options = nullptr;
  check(api->CreateSessionOptions(&options));
  check(api->SetIntraOpNumThreads(options, threads()));
  check(api->SetInterOpNumThreads(options, 1));
  check(api->SetSessionExecutionMode(options, ORT_SEQUENTIAL));
  check(api->DisableCpuMemArena(options));
  check(api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
  OrtSession* session = nullptr;
  const QByteArray path = QFile::encodeName(detectorPath());
  check(api->CreateSession(platform::CreateOrtEnvironment("worker-route-bench"), path.constData(), options, &session));
  api->ReleaseSessionOptions(options);
  return platform::OrtSessionPtr(session);
}

void runInProcess(OrtSession* session) {
  const OrtApi* api = platform::GetOrtApi();
  OrtMemoryInfo* memory = nullptr;
  check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory));
  platform::OrtMemoryInfoPtr memoryOwner(memory);
  const std::int64_t shape[] = {1, 3, kSide, kSide};
  OrtValue* in = nullptr;
  check(api->CreateTensorWithDataAsOrtValue(memory, const_cast<char*>(image().constData()),
                                            static_cast<std::size_t>(image().size()), shape, 4,
                                            ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in));
  platform::OrtValuePtr input(in);
  OrtValue* out = nullptr;
  check(api->Run(session, nullptr, &kInput, &in, 1, &kOutput, 1, &out));
  platform::OrtValuePtr output(out);
  // The app reads the map out of the runtime, as the worker does before it answers.
  void* data = nullptr;
  check(api->GetTensorMutableData(out, &data));
  benchmark::DoNotOptimize(QByteArray(static_cast<const char*>(data), kSide * kSide * 4));
}

struct WorkerRoute {
  app::InferenceResourceCoordinator coordinator;
  std::shared_ptr<app::InferenceWorkerSupervisor> supervisor;
  std::shared_ptr<app::NativeInferenceSession> session;
  app::InferenceExecutionPlan plan{app::InferenceExecutionPlan::Fields{}};
};

WorkerRoute& route() {
  static WorkerRoute* route = [] {
    auto* made = new WorkerRoute;
    made->supervisor = std::make_shared<app::InferenceWorkerSupervisor>(TOLVANE_BENCH_LAUNCHER, made->coordinator);
    app::InferenceExecutionPlan::Fields fields;
    fields.taskKind = "ocr";
    fields.modelId = "ocr/bench-det";
    fields.cpuThreads = threads();
    made->plan = app::InferenceExecutionPlan(fields);
    app::NativeInferenceSession::Fields session;
    session.inputs = {kInput};
    session.outputs = {kOutput};
    session.plan = made->plan;
    session.supervisor = made->supervisor;
    session.modelPath = detectorPath();
    session.taskKind = "ocr";
    made->session = std::make_shared<app::NativeInferenceSession>(std::move(session));
    return made;
  }();
  return *route;
}

void runWorker(int iteration, bool diagnostic = false) {
  auto& r = route();
  const auto plan = r.plan.withRequestId(QStringLiteral("bench-%1").arg(iteration)).withDiagnostic(diagnostic);
  const auto tensor = common::waitForTask(r.session->run(image(), plan, kOutput, {1, 3, kSide, kSide}));
  if (tensor.data.size() != kSide * kSide * 4) throw std::runtime_error("worker route returned a short map");
}

double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time of the work, and the CPU time this thread (the app's event loop) spent on it.
double millisecondsOf(const std::function<void()>& work, double* threadCpu = nullptr) {
  const double cpuStart = threadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  work();
  if (threadCpu) *threadCpu = threadCpuMs() - cpuStart;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The last run's report entries; none when it wrote no report.
common::Json reportOf(const app::NativeInferenceSession& session) {
  const auto& report = session.lastExecutionReport();
  return report ? report->fields : common::Json::object();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The two routes take turns, so that load which comes and goes on a shared machine falls on both.
void WorkerRouteAgainstInProcess(benchmark::State& state) {
  static const auto session = openInProcess();
  static int iteration = 0;
  runInProcess(session.get());
  runWorker(++iteration);  // warm: the worker's load and first run
  std::vector<double> inProcess, worker, eventLoopCpu;
  for (auto _ : state) {
    inProcess.push_back(millisecondsOf([&] { runInProcess(session.get()); }));
    double cpu = 0.0;
    worker.push_back(millisecondsOf([&] { runWorker(++iteration); }, &cpu));
    eventLoopCpu.push_back(cpu);
  }
  const double direct = median(inProcess);
  const double routed = median(worker);
  state.counters["in_process_ms"] = direct;
  state.counters["worker_route_ms"] = routed;
  state.counters["overhead_ms"] = routed - direct;
  state.counters["overhead_percent"] = 100.0 * (routed - direct) / direct;
  // What the route costs the app's event loop per request (writing, splitting, parsing); large
  // tensors are converted partly on helper threads, which this leaves out.
  state.counters["event_loop_cpu_ms"] = median(eventLoopCpu);
  // The worker's own stages, from one more request with a diagnostic plan.
  runWorker(++iteration, true);
  const common::Json report = reportOf(*route().session);
  for (const char* key : {"base64_decode_ms", "ort_run_ms", "response_json_dump_ms"})
    state.counters[std::string("worker_") + key] = report.value(key, -1.0);
}

// The route's cost per request apart from the runtime's run, taken from each request's own report
// (diagnostic plans), so that the run's swings under load drop out. A diagnostic reply is written
// twice; the second write, as long as the first, is taken off.
void WorkerRouteOwnCost(benchmark::State& state) {
  static int iteration = 1000;
  runWorker(++iteration, true);
  std::vector<double> cost, run;
  for (auto _ : state) {
    const double wall = millisecondsOf([&] { runWorker(++iteration, true); });
    const common::Json report = reportOf(*route().session);
    const double runtime = report.value("ort_run_ms", 0.0);
    cost.push_back(wall - runtime - report.value("response_json_dump_ms", 0.0));
    run.push_back(runtime);
  }
  state.counters["route_cost_ms"] = median(cost);
  state.counters["runtime_run_ms"] = median(run);
  state.counters["route_cost_percent"] = 100.0 * median(cost) / median(run);
}

BENCHMARK(WorkerRouteAgainstInProcess)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();
BENCHMARK(WorkerRouteOwnCost)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

int runBenchmarks(int argc, char** argv, const std::string& jobName) {
  QCoreApplication application(argc, argv);
  qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(jobName));
  qputenv("TOLVANE_TEST_WORKER_PROGRAM", TOLVANE_BENCH_WORKER);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  common::waitForTask(route().supervisor->dispose());
  return 0;
}

}  // namespace

// The worker refuses CPU sessions outside a capped job. The benchmarks run in a child that
// joins the job, so that both routes share the cap and the job can be removed afterwards.
int main(int argc, char** argv) {
  std::optional<platform::system::CpuCapJob> job;
  const auto leaf = "Orlisk.CpuGuard.bench." + std::to_string(::getpid());
  if (!platform::system::CpuCapJob::create(leaf, job).ok() ||
      !job->setCpuRate({platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap, 7000})
           .ok()) {
    std::fprintf(stderr, "worker_route_bench: no writable cgroup for a CPU-capped job\n");
    return 1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (!job->assignProcess(::getpid()).ok()) ::_exit(1);
    ::_exit(runBenchmarks(argc, argv, job->name()));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  job->destroy();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
