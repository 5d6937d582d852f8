// Verification throughput of the model file verifier on a large file. Compare with
// `sha256sum` on the same file (MODEL_VERIFIER_BENCH_FILE, default a 2 GiB file it creates).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/models/registry/model_file_verifier.h"
#include "common/wait_for_task.h"

namespace {

QString benchFile() {
  const QString given = qEnvironmentVariable("MODEL_VERIFIER_BENCH_FILE");
  if (!given.isEmpty()) return given;
  static QTemporaryDir dir;
  const QString path = dir.filePath("model.bin");
  if (!QFile::exists(path)) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray block(64 << 20, 'w');
    for (int i = 0; i < 32; ++i) file.write(block);
  }
  return path;
}

void BM_DigestModelFile(benchmark::State& state) {
  const QString path = benchFile();
  app::ModelFileVerifier verifier;
  qint64 bytes = 0;
  for (auto _ : state) {
    const auto digest = common::waitForTask(verifier.digestFile(path));
    if (!digest) state.SkipWithError("digest failed");
    bytes += digest ? digest->size : 0;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DigestModelFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
