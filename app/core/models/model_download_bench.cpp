// Install throughput over loopback (download in 64 MiB ranges, then the SHA-256 check) against
// `curl` fetching the same file from the same server. MODEL_DOWNLOAD_BENCH_MIB sets the file
// size (default 1024). The "peak_rss_growth_mib" counter shows that memory stays flat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/core/models/model_download_manager.h"
#include "app/core/models/model_file_verifier.h"
#include "app/core/models/testdata/loopback_http_server.h"
#include "common/wait_for_task.h"

namespace {

struct Fixture {
  QTemporaryDir dir;
  QString file;
  qint64 size = 0;
  QString sha256;
  app::ModelFileVerifier verifier;
  app::testing::LoopbackHttpServer server;

  Fixture() {
    const qint64 mib = qEnvironmentVariableIntValue("MODEL_DOWNLOAD_BENCH_MIB") > 0
                           ? qEnvironmentVariableIntValue("MODEL_DOWNLOAD_BENCH_MIB")
                           : 1024;
    file = dir.filePath("served.bin");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mib; ++i) {
      for (int j = 0; j < block.size(); j += 8) std::memcpy(block.data() + j, &i, 8);
      out.write(block);
    }
    out.close();
    size = mib << 20;
    sha256 = common::waitForTask(verifier.digestFile(file))->sha256;
    server.setFile("/model.bin", file);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

long peakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_InstallOverLoopback(benchmark::State& state) {
  auto& f = fixture();
  app::ModelInstallTables tables;
  app::ModelDownloadManager manager(tables, f.verifier);
  const app::LocalModelManifest manifest{
      "bench/model", "v1", {{f.server.url("/model.bin"), f.sha256, f.size, "model.bin", {}}}, "MIT", {}};
  const long rssBefore = peakRssKib();
  for (auto _ : state) {
    state.PauseTiming();
    const QString modelDir = f.dir.filePath("installed");
    QDir(modelDir).removeRecursively();
    state.ResumeTiming();
    common::waitForTask(manager.install(std::nullopt, manifest, modelDir));
  }
  state.SetBytesProcessed(state.iterations() * f.size);
  state.counters["peak_rss_growth_mib"] = static_cast<double>(peakRssKib() - rssBefore) / 1024.0;
}
BENCHMARK(BM_InstallOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlOverLoopback(benchmark::State& state) {
  auto& f = fixture();
  const QString target = f.dir.filePath("curl.bin");
  for (auto _ : state) {
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    curl.start("curl", {"-s", "-o", target, f.server.url("/model.bin")});
    loop.exec();
    if (curl.exitCode() != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_CurlOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
