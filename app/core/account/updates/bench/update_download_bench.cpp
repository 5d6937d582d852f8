// Downloads and verifies a 200 MB package from a loopback HTTPS server; reports the peak
// resident set size, which must not grow with the package.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>

#include <openssl/evp.h>

#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/account/updates/client_update_installer.h"
#include "app/core/account/updates/update_package_signature.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace {

using app::updates::ClientUpdateInstaller;
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
using tolvane::test::TestCertificates;

QByteArray packageBytes(std::int64_t offset, std::int64_t length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i) bytes[i] = static_cast<char>(((offset + i) * 131 + 7) % 251);
  return bytes;
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_DownloadAndVerify(benchmark::State& state) {
  const std::int64_t size = state.range(0) << 20;
  // One authority per process: a second one of the same name makes the first's chain invalid.
  const TestCertificates& certificates = trustedTestCertificates();
  common::Sha256Hasher hasher;
  for (std::int64_t at = 0; at < size; at += 1 << 20) hasher.addData(packageBytes(at, std::min<std::int64_t>(1 << 20, size - at)));
  const QByteArray digest = hasher.result();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  QByteArray publicKey(32, '\0'), signature(64, '\0');
  size_t length = 32;
  EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
  length = 64;
  EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(digest.constData()), static_cast<size_t>(digest.size()));

  LoopbackHttpServer server({.tls = certificates});
  server.setHandler([&](const HttpRequest& request) {
    HttpReply reply;
    if (request.path.endsWith(".sig")) {
      reply.body = signature;
      return reply;
    }
    reply.generatedSize = size;
    reply.generate = packageBytes;
    return reply;
  });
  app::updates::UpdateAvailable update;
  update.version = "9.0";
  update.buildNumber = "1";
  update.packageUrl = QUrl(server.baseUrl() + "/tolvane.deb");
  update.sha256 = QString::fromLatin1(digest.toHex());
  update.packageBytes = size;
  update.signatureThumbprint = app::updates::UpdatePackageSignature::fingerprint(publicKey);

  QTemporaryDir folder;
  const double before = peakRssMiB();
  for (auto _ : state) {
    ClientUpdateInstaller::Options options;
    options.folder = folder.filePath("tolvane-update");
    options.publicKey = publicKey;
    options.launchInstaller = [](const QString&) {};
    ClientUpdateInstaller installer(options);
    const auto done = common::waitForTask(installer.download(update, {}, {}));
    common::waitForTask(installer.verifyAndLaunch(done, update));
    installer.discard(done);
  }
  state.counters["package_MiB"] = static_cast<double>(state.range(0));
  state.counters["peak_rss_before_MiB"] = before;
  state.counters["peak_rss_after_MiB"] = peakRssMiB();
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DownloadAndVerify)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
