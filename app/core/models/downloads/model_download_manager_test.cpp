// Installs against a loopback HTTP server of the test, with its fault modes.
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/registry/model_install_lock.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "tests/support/http/range_file_server.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using namespace std::chrono_literals;
using common::waitForTask;
using Fault = tolvane::test::RangeFileServer::Fault;

QByteArray randomBytes(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.bounded(256));
  return bytes;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

struct Outcome {
  std::optional<QString> versionDir;
  QString code;     // ModelDownloadFailure code, "cancelled", or "other"
  QString message;
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    big = randomBytes(2'500'000);  // resumable: at least 1 MiB
    small = randomBytes(300'000);  // not resumable
    server.setBody("/big", big);
    server.setBody("/small", small);
    options.freeSpace = [this](const QString&) { return freeBytes; };
    options.alternates = &alternates;
    // Long enough for a loaded machine; the stall tests shorten it.
    options.timeouts.receive = 5s;
    modelDir = dir.filePath("ocr_test");
  }
  ModelDownloadManager& manager() {
    if (!manager_) manager_ = std::make_unique<ModelDownloadManager>(tables, verifier, options);
    return *manager_;
  }
  ModelArtifact artifact(const QString& path, const QByteArray& bytes, const char* relative, qint64 size = -1) {
    return {server.url(path), common::sha256Hex(bytes), size < 0 ? bytes.size() : size, relative, {}};
  }
  LocalModelManifest manifest(std::vector<ModelArtifact> artifacts) {
    return {"ocr/test", "v1", std::move(artifacts), "MIT", {"ocr"}};
  }
  Outcome install(const LocalModelManifest& m, std::optional<QString> source = std::nullopt,
                  std::optional<common::CancelToken> cancel = std::nullopt) {
    Outcome outcome;
    try {
      outcome.versionDir = waitForTask(manager().install(
          cancel, m, modelDir, [this](double p) { progress.push_back(p); }, source));
    } catch (const ModelDownloadFailure& failure) {
      outcome.code = failure.code();
      outcome.message = failure.message();
    } catch (const ModelDownloadCancelled&) {
      outcome.code = "cancelled";
    } catch (const std::exception& error) {
      outcome.code = "other";
      outcome.message = QString::fromUtf8(error.what());
    }
    return outcome;
  }
  QString versionFile(const char* relative) { return modelDir + "/v1/" + relative; }

  QTemporaryDir dir;
  tolvane::test::RangeFileServer server;
  QByteArray big;
  QByteArray small;
  std::map<QString, QString> alternates;
  std::optional<qint64> freeBytes = 100LL << 30;
  ModelInstallTables tables;
  ModelFileVerifier verifier;
  ModelDownloadManager::Options options;
  std::unique_ptr<ModelDownloadManager> manager_;
  QString modelDir;
  std::vector<double> progress;
};

TEST_F(DownloadTest, ATransferCutAt40PercentResumesWithARangeAndSwitchesThePointer) {
  const qint64 cut = big.size() * 4 / 10;
  server.pushFault("/big", {Fault::cutAfter, cut});
  const auto outcome = install(manifest({artifact("/big", big, "sub/model.onnx")}));
  ASSERT_TRUE(outcome.versionDir) << outcome.message.toStdString();
  EXPECT_EQ(*outcome.versionDir, modelDir + "/v1");
  EXPECT_EQ(readFile(versionFile("sub/model.onnx")), big);
  EXPECT_FALSE(QFile::exists(versionFile("sub/model.onnx.part")));
  EXPECT_EQ(readFile(modelDir + "/current.json"), R"({"version":"v1","id":"ocr/test"})");

  // The network stack may send the first GET again once when its connection drops early.
  const auto requests = server.requestsFor("/big");
  ASSERT_GE(requests.size(), 2u);
  ASSERT_LE(requests.size(), 3u);
  EXPECT_EQ(requests.front().headers.value("range"), "bytes=0-2499999");
  EXPECT_EQ(requests.back().headers.value("range"), "bytes=" + QByteArray::number(cut) + "-2499999");
  EXPECT_EQ(requests[0].headers.value("user-agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Orlisk/1.0");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(*std::max_element(progress.begin(), progress.end() - 1), 0.99);
}

TEST_F(DownloadTest, LargeFilesComeInRangesOfOneChunkEach) {
  options.rangeChunkBytes = 1 << 20;
  ASSERT_TRUE(install(manifest({artifact("/big", big, "model.onnx")})).versionDir);
  std::vector<QByteArray> ranges;
  for (const auto& request : server.requestsFor("/big")) ranges.push_back(request.headers.value("range"));
  EXPECT_EQ(ranges, (std::vector<QByteArray>{"bytes=0-1048575", "bytes=1048576-2097151", "bytes=2097152-2499999"}));
}

TEST_F(DownloadTest, APartOfAHugeFileAsksForTheNextChunkOnly) {
  writeFile(versionFile("huge.bin.part"), QByteArray(3'000'000, 'x'));
  server.pushFault("/big", {Fault::status, 0, 404});
  server.pushFault("/big", {Fault::status, 0, 404});
  server.pushFault("/big", {Fault::status, 0, 404});
  const auto outcome = install(manifest({artifact("/big", big, "huge.bin", 300'000'000)}));
  EXPECT_EQ(outcome.code, "serverUnavailable");
  EXPECT_EQ(outcome.message, "下载服务暂时不可用，请稍后重试。");
  const auto requests = server.requestsFor("/big");
  ASSERT_EQ(requests.size(), 3u);  // the large file's source was asked three times
  EXPECT_EQ(requests[0].headers.value("range"), "bytes=3000000-70108863");
  EXPECT_EQ(readFile(versionFile("huge.bin.part")).size(), 3'000'000);  // progress kept
}

TEST_F(DownloadTest, AServerThatIgnoresOrMisreportsTheRangeGetsTheWholeFileWrittenAgain) {
  for (const auto kind : {Fault::ignoreRange, Fault::wrongContentRange}) {
    QDir(modelDir).removeRecursively();
    writeFile(versionFile("model.onnx.part"), big.left(1'200'000));
    server.pushFault("/big", {kind});
    const auto before = server.requestsFor("/big").size();
    ASSERT_TRUE(install(manifest({artifact("/big", big, "model.onnx")})).versionDir) << kind;
    EXPECT_EQ(readFile(versionFile("model.onnx")), big) << kind;
    const auto requests = server.requestsFor("/big");
    EXPECT_EQ(requests[before].headers.value("range"), "bytes=1200000-2499999") << kind;
    if (kind == Fault::wrongContentRange) {
      ASSERT_EQ(requests.size(), before + 2);
      EXPECT_EQ(requests[before + 1].headers.value("range"), "") << "the second request has no Range";
    }
  }
}

TEST_F(DownloadTest, ADigestMismatchRetriesTwiceWithBackOffThenTriesTheNextSource) {
  server.setBody("/big-cn", big);
  for (int i = 0; i < 3; ++i) server.pushFault("/big-cn", {Fault::corrupt});
  auto a = artifact("/big", big, "model.onnx");
  a.mirrors = {{"cn", server.url("/big-cn")}};
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(install(manifest({a})).versionDir);
  EXPECT_GE(clock.elapsed(), 1150);  // 400 ms and 800 ms of back-off
  EXPECT_EQ(server.requestsFor("/big-cn").size(), 3u);
  EXPECT_EQ(server.requestsFor("/big").size(), 1u);
  EXPECT_EQ(readFile(versionFile("model.onnx")), big);
}

TEST_F(DownloadTest, FailuresOfASmallFileMapToTheirCodesAndMoveOnAtOnce) {
  struct Case {
    const char* name;
    Fault fault;
    const char* code;
    const char* message;
  };
  options.timeouts.receive = 400ms;
  const Case cases[] = {
      {"403", {Fault::status, 0, 403}, "serverUnavailable", "下载服务器拒绝或限制了请求，请切换下载源。"},
      {"429", {Fault::status, 0, 429}, "serverUnavailable", "下载服务器拒绝或限制了请求，请切换下载源。"},
      {"404", {Fault::status, 0, 404}, "serverUnavailable", "下载服务暂时不可用，请稍后重试。"},
      {"503", {Fault::status, 0, 503}, "serverUnavailable", "下载服务暂时不可用，请稍后重试。"},
      {"401", {Fault::status, 0, 401}, "serverRejected", "下载服务拒绝了请求，请切换下载源。"},
      {"stall", {Fault::stallAfter, 1000}, "timeout", "下载超时，已保留下载进度。"},
      {"short body", {Fault::cutAfter, 1000}, "networkUnavailable", "网络连接中断，已保留下载进度。"},
      {"wrong bytes", {Fault::corrupt}, "integrity", "文件校验失败，请重新下载。"},
  };
  for (const auto& c : cases) {
    QDir(modelDir).removeRecursively();
    // A path of its own per case: the network stack may send a GET again once when a connection
    // drops early, and that late request must not take the next case's fault.
    const QString path = QStringLiteral("/small-case-") + QString::fromUtf8(c.name).replace(' ', '-');
    server.setBody(path, small);
    server.pushFault(path, c.fault);
    const auto outcome = install(manifest({artifact(path, small, "keys.txt")}));
    EXPECT_EQ(outcome.code, c.code) << c.name;
    EXPECT_EQ(outcome.message, QString::fromUtf8(c.message)) << c.name;
    if (c.fault.kind != Fault::cutAfter) {
      EXPECT_EQ(server.requestsFor(path).size(), 1u) << c.name << ": one try only";
    }
    EXPECT_FALSE(QFile::exists(modelDir + "/current.json")) << c.name;
  }

  // With a second source, the retryable failure moves on to it; 401 ends the install.
  auto a = artifact("/small", small, "keys.txt");
  a.mirrors = {{"cn", server.url("/small-cn")}};  // unknown path: 404
  QDir(modelDir).removeRecursively();
  EXPECT_TRUE(install(manifest({a})).versionDir);
  server.setBody("/small-cn", small);
  server.pushFault("/small-cn", {Fault::status, 0, 401});
  QDir(modelDir).removeRecursively();
  const auto before = server.requestsFor("/small").size();
  EXPECT_EQ(install(manifest({a})).code, "serverRejected");
  EXPECT_EQ(server.requestsFor("/small").size(), before);
}

TEST_F(DownloadTest, AStalledLargeFileKeepsItsPartAndRetriesOnProgress) {
  options.timeouts.receive = 400ms;
  server.pushFault("/big", {Fault::stallAfter, 1'000'000});
  ASSERT_TRUE(install(manifest({artifact("/big", big, "model.onnx")})).versionDir);
  const auto requests = server.requestsFor("/big");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].headers.value("range"), "bytes=1000000-2499999");
}

TEST_F(DownloadTest, SourceChoiceAndDiskPreflightFailBeforeAnyRequest) {
  EXPECT_EQ(install(manifest({artifact("/small", small, "keys.txt")}), QString("cn")).code, "sourceUnavailable");
  EXPECT_TRUE(server.requests().empty());

  freeBytes = 3'000'000;
  // Passes the preflight; the server then has fewer bytes than the manifest claims.
  EXPECT_EQ(install(manifest({artifact("/small", small, "a", 1'500'000)})).code, "serverRejected");
  const auto outcome = install(manifest({artifact("/small", small, "a", 1'500'000), artifact("/small", small, "b", 1'000'000)}));
  EXPECT_EQ(outcome.code, "diskSpace");
  EXPECT_EQ(outcome.message, "磁盘空间不足：需要约 3548576 字节，可用 3000000 字节");
}

TEST_F(DownloadTest, AFileWithoutAKnownDigestIsRefusedBeforeAnyRequest) {
  for (const QString& digest : {QString(), QString(64, QLatin1Char('z')), QStringLiteral("abc")}) {
    SCOPED_TRACE(digest.toStdString());
    ModelArtifact unchecked = artifact("/small", small, "keys.txt");
    unchecked.sha256 = digest;
    const auto outcome = install(manifest({artifact("/big", big, "model.onnx"), unchecked}));
    EXPECT_EQ(outcome.code, "digestUnknown");
    EXPECT_EQ(outcome.message, "此版本尚未记录模型文件 keys.txt 的 SHA-256 摘要，无法校验下载内容，已拒绝安装 ocr/test。");
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(QFileInfo::exists(modelDir + "/v1"));
}

TEST_F(DownloadTest, AFileSourceIsCopiedAndCheckedLikeADownload) {
  QTemporaryDir local;
  writeFile(local.filePath("model.onnx"), big);
  writeFile(local.filePath("keys.txt"), small);
  const auto fileArtifact = [&](const char* name, const QByteArray& bytes) {
    ModelArtifact a = artifact("/unused", bytes, name);
    a.url = QUrl::fromLocalFile(local.filePath(name)).toString();
    return a;
  };
  ASSERT_TRUE(install(manifest({fileArtifact("model.onnx", big), fileArtifact("keys.txt", small)})).versionDir);
  EXPECT_EQ(readFile(versionFile("model.onnx")), big);
  EXPECT_EQ(readFile(versionFile("keys.txt")), small);
  EXPECT_TRUE(QFile::exists(modelDir + "/current.json"));
  EXPECT_TRUE(server.requests().empty());

  // Other bytes under the same name fail the digest; a FIFO is refused without waiting for a writer.
  QDir(modelDir).removeRecursively();
  QByteArray other = small;
  other[0] = char(other[0] ^ 0x5a);
  writeFile(local.filePath("keys.txt"), other);
  EXPECT_EQ(install(manifest({fileArtifact("keys.txt", small)})).code, "integrity");
  ASSERT_TRUE(QFile::remove(local.filePath("keys.txt")));
  ASSERT_EQ(::mkfifo(local.filePath("keys.txt").toLocal8Bit().constData(), 0600), 0);
  const auto fifo = install(manifest({fileArtifact("keys.txt", small)}));
  EXPECT_EQ(fifo.code, "sourceUnavailable");
  EXPECT_FALSE(QFile::exists(versionFile("keys.txt.part")));
  EXPECT_FALSE(QFile::exists(modelDir + "/current.json"));
}

TEST_F(DownloadTest, CancellingARunningRequestEndsTheInstallAndKeepsThePart) {
  server.pushFault("/big", {Fault::stallAfter, 500'000});
  options.timeouts.receive = 10s;
  common::CancelToken cancel;
  QTimer::singleShot(300, [cancel]() mutable { cancel.cancel("user"); });
  EXPECT_EQ(install(manifest({artifact("/big", big, "model.onnx")}), std::nullopt, cancel).code, "cancelled");
  EXPECT_EQ(readFile(versionFile("model.onnx.part")).size(), 500'000);
  EXPECT_FALSE(QFile::exists(modelDir + "/current.json"));
}

TEST_F(DownloadTest, CancellingDuringTheBackOffEndsTheInstallWhenTheWaitIsOver) {
  for (int i = 0; i < 3; ++i) server.pushFault("/big", {Fault::status, 0, 503});
  common::CancelToken cancel;
  QTimer::singleShot(150, [cancel]() mutable { cancel.cancel("user"); });
  EXPECT_EQ(install(manifest({artifact("/big", big, "model.onnx")}), std::nullopt, cancel).code, "cancelled");
  EXPECT_EQ(server.requestsFor("/big").size(), 1u);
}

TEST_F(DownloadTest, MatchingFilesAreNotFetchedAndConcurrentInstallsShareOne) {
  writeFile(versionFile("keys.txt"), small);
  writeFile(versionFile("model.onnx.part"), big);
  ASSERT_TRUE(install(manifest({artifact("/small", small, "keys.txt"), artifact("/big", big, "model.onnx")})).versionDir);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_EQ(readFile(versionFile("model.onnx")), big);

  QDir(modelDir).removeRecursively();
  auto first = manager().install(std::nullopt, manifest({artifact("/big", big, "model.onnx")}), modelDir);
  auto second = manager().install(std::nullopt, manifest({artifact("/big", big, "model.onnx")}), modelDir);
  EXPECT_EQ(waitForTask(std::move(second)), waitForTask(std::move(first)));
  EXPECT_EQ(server.requestsFor("/big").size(), 1u);
}

TEST_F(DownloadTest, AnUnsizedFileIsCappedAndNeverAskedInRanges) {
  options.unsizedBodyLimit = 100'000;
  const auto outcome = install(manifest({artifact("/small", small, "keys.txt", 0)}));
  EXPECT_EQ(outcome.code, "integrity");
  EXPECT_EQ(outcome.message, "文件大小校验失败，请切换下载源或重试。");
  EXPECT_FALSE(QFile::exists(versionFile("keys.txt.part")));
  options.unsizedBodyLimit = 1'000'000;
  manager_.reset();
  writeFile(versionFile("keys.txt.part"), "stale");
  ASSERT_TRUE(install(manifest({artifact("/small", small, "keys.txt", 0)})).versionDir);
  for (const auto& request : server.requests()) EXPECT_EQ(request.headers.value("range"), "");
}

TEST_F(DownloadTest, APartLongerThanTheFileIsDroppedFirst) {
  writeFile(versionFile("keys.txt.part"), small + "extra");
  ASSERT_TRUE(install(manifest({artifact("/small", small, "keys.txt")})).versionDir);
  EXPECT_EQ(server.requestsFor("/small").front().headers.value("range"), "");
  EXPECT_EQ(readFile(versionFile("keys.txt")), small);
}

TEST_F(DownloadTest, LeasesGuardUninstallWhichRemovesTheWholeFolder) {
  const auto m = manifest({artifact("/small", small, "keys.txt")});
  EXPECT_THROW(manager().acquireLease(modelDir + "/v1", m.id), ModelStateError);
  ASSERT_TRUE(install(m).versionDir);
  auto lease = manager().acquireLease(modelDir + "/v1", m.id);
  try {
    waitForTask(manager().uninstall(m, modelDir));
    ADD_FAILURE() << "uninstall of a leased model succeeded";
  } catch (const ModelInUseException& error) {
    EXPECT_STREQ(error.what(), "模型正在使用中，无法卸载：ocr/test");
  }
  lease.release();
  lease.release();
  EXPECT_TRUE(tables.leases.empty());
  {
    // Another holder of the install lock keeps uninstall out.
    const auto held = ModelInstallLock::acquire(modelDir);
    EXPECT_THROW(waitForTask(manager().uninstall(m, modelDir)), ModelInstallLockError);
    EXPECT_TRUE(QFile::exists(versionFile("keys.txt")));
  }
  waitForTask(manager().uninstall(m, modelDir));
  EXPECT_FALSE(QFileInfo::exists(modelDir));
}

TEST(DownloadCandidates, SourcesInOrder) {
  const ModelArtifact withMirror{"https://intl/f", "AB", 10, "f", {{"cn", "https://cn/f"}}};
  const ModelArtifact plain{"https://intl/g", "cd", 10, "g", {}};
  const ModelArtifact sameMirror{"https://intl/h", "ef", 10, "h", {{"cn", "https://intl/h"}}};
  const std::map<QString, QString> alternates = {{"ab", "https://alt/f"}, {"cd", "https://alt/g"}};
  using List = std::vector<DownloadCandidate>;
  EXPECT_EQ(resolveCandidates(withMirror, std::nullopt, alternates), (List{{"cn", "https://cn/f"}, {"intl", "https://alt/f"}}));
  EXPECT_EQ(resolveCandidates(withMirror, QString("intl"), alternates), (List{{"intl", "https://alt/f"}}));
  EXPECT_EQ(resolveCandidates(plain, QString("auto"), alternates), (List{{"cn", "https://intl/g"}, {"intl", "https://alt/g"}}));
  EXPECT_EQ(resolveCandidates(withMirror, std::nullopt, {}), (List{{"cn", "https://cn/f"}, {"intl", "https://intl/f"}}));
  EXPECT_EQ(resolveCandidates(sameMirror, std::nullopt, {}), (List{{"intl", "https://intl/h"}}));
  EXPECT_EQ(resolveCandidates(withMirror, QString("cn"), {}), (List{{"cn", "https://cn/f"}}));
  EXPECT_THROW(resolveCandidates(plain, QString("cn"), {}), ModelDownloadFailure);
}

}  // namespace
}  // namespace app
