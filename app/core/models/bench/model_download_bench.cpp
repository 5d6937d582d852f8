// Install throughput over loopback (download in 64 MiB ranges, then the SHA-256 check) against two
// plain clients fetching the same file from the same server in the same run: `curl`, and one
// QNetworkAccessManager GET streamed to a file (no ranges, no digest). The install also reports
// "plain_qnam_ms" and "curl_ms", measured right after its own iterations, and "install_over_plain",
// its time over the plain GET's. MODEL_DOWNLOAD_BENCH_MIB sets the file size (default 1024). The
// "peak_rss_growth_mib" counter shows that memory stays flat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>

#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "common/wait_for_task.h"
#include "tests/support/http/range_file_server.h"

namespace {

struct Fixture {
  QTemporaryDir dir;
  QString file;
  qint64 size = 0;
  QString sha256;
  app::ModelFileVerifier verifier;
  tolvane::test::RangeFileServer server;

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

// Milliseconds of one plain GET of `url` streamed into `target`; negative when it failed.
double plainDownloadMs(QNetworkAccessManager& network, const QString& url, const QString& target) {
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
  QElapsedTimer timer;
  timer.start();
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  out.write(reply->readAll());
  const bool ok = reply->error() == QNetworkReply::NoError;
  reply->deleteLater();
  out.close();
  return ok ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

double curlMs(const QString& url, const QString& target) {
  QElapsedTimer timer;
  timer.start();
  QProcess curl;
  QEventLoop loop;
  QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
  curl.start("curl", {"-s", "-o", target, url});
  loop.exec();
  return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

void BM_InstallOverLoopback(benchmark::State& state) {
  auto& f = fixture();
  app::ModelInstallTables tables;
  app::ModelDownloadManager manager(tables, f.verifier);
  const app::LocalModelManifest manifest{
      "bench/model", "v1", {{f.server.url("/model.bin"), f.sha256, f.size, "model.bin", {}}}, "MIT", {}};
  QNetworkAccessManager network;
  const QString reference = f.dir.filePath("reference.bin");
  double installMs = 0, plainMs = 0, curlTotalMs = 0;
  const long rssBefore = peakRssKib();
  for (auto _ : state) {
    state.PauseTiming();
    const QString modelDir = f.dir.filePath("installed");
    QDir(modelDir).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    state.ResumeTiming();
    common::waitForTask(manager.install(std::nullopt, manifest, modelDir));
    installMs += double(timer.nsecsElapsed()) / 1e6;
  }
  // The references run after the installs, so that their buffers stay out of the memory figure.
  state.counters["peak_rss_growth_mib"] = static_cast<double>(peakRssKib() - rssBefore) / 1024.0;
  for (qint64 i = 0; i < state.iterations(); ++i) {
    plainMs += plainDownloadMs(network, f.server.url("/model.bin"), reference);
    curlTotalMs += curlMs(f.server.url("/model.bin"), reference);
    QFile::remove(reference);
  }
  state.SetBytesProcessed(state.iterations() * f.size);
  const double n = double(state.iterations());
  state.counters["plain_qnam_ms"] = plainMs / n;
  state.counters["curl_ms"] = curlTotalMs / n;
  state.counters["install_over_plain"] = plainMs > 0 ? installMs / plainMs : 0;
}
BENCHMARK(BM_InstallOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlOverLoopback(benchmark::State& state) {
  auto& f = fixture();
  const QString target = f.dir.filePath("curl.bin");
  for (auto _ : state) {
    if (curlMs(f.server.url("/model.bin"), target) < 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_CurlOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainQnamOverLoopback(benchmark::State& state) {
  auto& f = fixture();
  QNetworkAccessManager network;
  const QString target = f.dir.filePath("plain.bin");
  for (auto _ : state) {
    if (plainDownloadMs(network, f.server.url("/model.bin"), target) < 0) state.SkipWithError("the plain GET failed");
  }
  state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_PlainQnamOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
