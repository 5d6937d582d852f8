#include "app/core/account/updates/client_update_installer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <openssl/evp.h>

#include "app/core/account/session/api_exception.h"
#include "app/core/foundation/storage/safe_file_name.h"
#include "app/core/account/updates/client_release_wire.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/account/updates/update_install_failure.h"
#include "app/core/account/updates/update_package_signature.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"

namespace app::updates {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::Json;
using common::waitForTask;

// An Ed25519 key made for the test run, standing in for the maker's release key.
struct TestReleaseKey {
  TestReleaseKey() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    size_t length = 32;
    publicKey.resize(32);
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length);
  }
  QByteArray sign(const QByteArray& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    return signature;
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
  QByteArray publicKey;
};

// Package byte i, without holding the package.
QByteArray packageBytes(std::int64_t offset, std::int64_t length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i) bytes[i] = static_cast<char>(((offset + i) * 131 + 7) % 251);
  return bytes;
}

constexpr std::int64_t kSize = 6 << 20;
constexpr std::int64_t kCut = 4 << 20;

class UpdateInstallerTest : public ::testing::Test {
 protected:
  UpdateInstallerTest() {
    const QByteArray whole = packageBytes(0, kSize);
    digest = common::sha256(whole);
    signature = release.sign(digest);
    bench.server.setHandler([this](const HttpRequest& request) { return answer(request); });
    update.version = "2.0 beta/1";
    update.buildNumber = "7";
    update.packageUrl = QUrl(bench.server.baseUrl() + "/pkg/tolvane_2.0.DEB?x=1");
    update.sha256 = QString::fromLatin1(digest.toHex()).toUpper();
    update.packageBytes = kSize;
    update.signatureThumbprint = UpdatePackageSignature::fingerprint(release.publicKey);
  }

  HttpReply answer(const HttpRequest& request) {
    if (request.path.endsWith(".sig")) {
      HttpReply reply;
      reply.body = signature.toBase64();
      return reply;
    }
    HttpReply reply;
    if (silent) reply.silent = true;
    std::int64_t from = 0;
    const QByteArray range = request.headers.value("range");
    if (range.startsWith("bytes=") && honourRange) {
      from = range.mid(6, range.indexOf('-') - 6).toLongLong();
      reply.status = 206;
      reply.headers = {{"Content-Range", "bytes " + QByteArray::number(from) + "-" + QByteArray::number(kSize - 1) + "/" +
                                             QByteArray::number(kSize)}};
    }
    reply.generatedSize = kSize - from;
    reply.generate = [from](std::int64_t offset, std::int64_t length) { return packageBytes(from + offset, length); };
    reply.cutAfter = cutAfter;
    return reply;
  }

  ClientUpdateInstaller makeInstaller() {
    ClientUpdateInstaller::Options options;
    options.folder = folder.filePath("tolvane-update");
    options.publicKey = release.publicKey;
    options.idleTimeout = std::chrono::milliseconds(500);
    options.launchInstaller = [this](const QString& path) { launched.push_back(path); };
    return ClientUpdateInstaller(options);
  }
  QString base() const { return folder.filePath("tolvane-update/Tolvane-2.0_beta_1-7"); }
  std::string failureCode(QCoro::Task<DownloadedInstaller> task) {
    try {
      waitForTask(std::move(task));
      return "no failure";
    } catch (const UpdateInstallFailure& e) {
      return e.code().toStdString();
    }
  }
  std::vector<QByteArray> packageRanges() const {
    std::vector<QByteArray> ranges;
    for (const auto& request : bench.server.requests())
      if (!request.path.endsWith(".sig")) ranges.push_back(request.headers.value("range"));
    return ranges;
  }

  AccountTestBench bench;
  QTemporaryDir folder;
  TestReleaseKey release;
  QByteArray digest, signature;
  UpdateAvailable update;
  std::optional<std::int64_t> cutAfter;
  bool honourRange = true;
  bool silent = false;
  std::vector<QString> launched;
};

TEST_F(UpdateInstallerTest, CutTransferResumesWithARangeAndInstallsTheVerifiedFile) {
  ClientUpdateInstaller installer = makeInstaller();
  cutAfter = kCut;
  EXPECT_EQ(failureCode(installer.download(update, {}, {})), "downloadFailed");
  EXPECT_EQ(QFileInfo(base() + ".deb.part").size(), kCut);
  QFile state(base() + ".json");
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));
  const Json saved = Json::parse(state.readAll().toStdString());
  EXPECT_EQ(saved["receivedBytes"], kCut);
  EXPECT_EQ(saved["sha256"], digest.toHex().toStdString());
  EXPECT_EQ(QFileInfo(folder.filePath("tolvane-update")).permissions() & 0x0077, 0);  // no group or other rights

  // An idle server ends the resumed transfer; the part file stays for the next try.
  cutAfter.reset();
  silent = true;
  EXPECT_EQ(failureCode(installer.download(update, {}, {})), "downloadFailed");
  EXPECT_EQ(QFileInfo(base() + ".deb.part").size(), kCut);

  silent = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  const DownloadedInstaller done =
      waitForTask(installer.download(update, {}, [&](std::int64_t r, std::int64_t t) { reports.emplace_back(r, t); }));
  EXPECT_EQ(packageRanges(), (std::vector<QByteArray>{"", "bytes=4194304-", "bytes=4194304-"}));
  ASSERT_FALSE(reports.empty());
  EXPECT_GT(reports.front().first, kCut);
  EXPECT_EQ(reports.back(), std::make_pair(kSize, kSize));
  EXPECT_FALSE(QFileInfo::exists(base() + ".deb.part"));
  EXPECT_FALSE(QFileInfo::exists(base() + ".json"));
  EXPECT_EQ(common::Sha256Hasher::hashFile(done.path).value(), digest);

  waitForTask(installer.verifyAndLaunch(done, update));
  EXPECT_EQ(launched, std::vector<QString>{done.path});
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(done.path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0400u);
  installer.discard(done);
  EXPECT_FALSE(QFileInfo::exists(done.path));
}

TEST_F(UpdateInstallerTest, IgnoredRangeRestartsFromTheFirstByte) {
  ClientUpdateInstaller installer = makeInstaller();
  cutAfter = kCut;
  EXPECT_EQ(failureCode(installer.download(update, {}, {})), "downloadFailed");
  cutAfter.reset();
  honourRange = false;
  const DownloadedInstaller done = waitForTask(installer.download(update, {}, {}));
  EXPECT_EQ(packageRanges(), (std::vector<QByteArray>{"", "bytes=4194304-", ""}));
  EXPECT_EQ(common::Sha256Hasher::hashFile(done.path).value(), digest);
}

TEST_F(UpdateInstallerTest, WrongHashRemovesTheFiles) {
  ClientUpdateInstaller installer = makeInstaller();
  update.sha256 = QString(64, 'a');
  EXPECT_EQ(failureCode(installer.download(update, {}, {})), "hashMismatch");
  EXPECT_TRUE(QDir(folder.filePath("tolvane-update")).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateInstallerTest, BadSignatureRefusesThePackage) {
  ClientUpdateInstaller installer = makeInstaller();
  signature = release.sign("another digest");
  const DownloadedInstaller done = waitForTask(installer.download(update, {}, {}));
  try {
    waitForTask(installer.verifyAndLaunch(done, update));
    FAIL() << "a bad signature was accepted";
  } catch (const UpdateInstallFailure& e) {
    EXPECT_EQ(e.code(), "signatureInvalid");
  }
  // A release signed with another key is refused before any byte is read.
  UpdateAvailable foreign = update;
  foreign.signatureThumbprint = QString(64, 'b');
  try {
    waitForTask(installer.verifyAndLaunch(done, foreign));
    FAIL() << "a foreign key was accepted";
  } catch (const UpdateInstallFailure& e) {
    EXPECT_EQ(e.code(), "signatureMismatch");
  }
  EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateInstallerTest, PreconditionsRefuseBeforeAnyRequest) {
  ClientUpdateInstaller installer = makeInstaller();
  UpdateAvailable unsigned_ = update;
  unsigned_.signatureThumbprint.reset();
  EXPECT_EQ(failureCode(installer.download(unsigned_, {}, {})), "missingSignature");
  UpdateAvailable unsized = update;
  unsized.packageBytes.reset();
  EXPECT_EQ(failureCode(installer.download(unsized, {}, {})), "missingSize");
  UpdateAvailable zip = update;
  zip.packageUrl = QUrl("https://example.com/a.zip");
  EXPECT_EQ(failureCode(installer.download(zip, {}, {})), "unsupportedPackage");
  EXPECT_TRUE(bench.server.requests().empty());
  EXPECT_EQ(safeFileNamePart("1.0 a/b"), "1.0_a_b");
}

TEST(ReleaseCheckTest, UpgradeAnswersAreValidated) {
  const auto read = [](const char* data, const char* message = "\"  \"") -> std::string {
    try {
      const ClientUpgradeResult result = readClientUpgrade(
          Json::parse(std::string(R"({"code":0,"message":)") + message + R"(,"data":)" + data + "}"));
      return result.update ? "update " + result.update->buildNumber.toStdString() : "none " + result.message.toStdString();
    } catch (const account::ApiException& e) {
      EXPECT_EQ(e.kind(), account::ApiFailureKind::contract);
      return e.message().toStdString();
    }
  };
  const std::string sha = std::string(64, 'A');
  const auto direct = [&](const std::string& extra) {
    return R"({"hasUpdate":true,"version":"2","buildNumber":42.0,"deliveryMode":"direct_download",)" + extra + "}";
  };
  EXPECT_EQ(read(R"({"hasUpdate":false,"x":1})"), "none 请求成功");
  EXPECT_EQ(read(R"({"hasUpdate":"true"})"), "升级响应字段无效：hasUpdate");
  EXPECT_EQ(read(R"({"hasUpdate":1})"), "升级响应字段无效：hasUpdate");
  EXPECT_EQ(read(direct(R"("packageUrl":"https://h/p/t.DEB?q=1","sha256":")" + sha + "\"").c_str()), "update 42");
  EXPECT_EQ(read(direct(R"("packageUrl":"http://h/t.deb","sha256":")" + sha + "\"").c_str()), "直传升级链接必须使用 HTTPS");
  EXPECT_EQ(read(direct(R"("packageUrl":"https://h/t.zip","sha256":")" + sha + "\"").c_str()), "直传升级包必须是 .deb 安装包");
  EXPECT_EQ(read(direct(R"("packageUrl":"https://h/t.deb","sha256":"abc")").c_str()), "升级响应字段无效：sha256");
  EXPECT_EQ(read(direct(R"("packageUrl":"https://h/t.deb","sha256":")" + sha + R"(","packageBytes":0)").c_str()),
            "升级响应字段无效：packageBytes");
  EXPECT_EQ(read(direct(R"("packageUrl":"https:///t.deb")").c_str()), "升级响应字段无效：packageUrl");
  EXPECT_EQ(read(R"({"hasUpdate":true,"version":"2","buildNumber":42.5})"), "升级响应字段无效：buildNumber");
  EXPECT_EQ(read(R"({"hasUpdate":true,"version":"2","buildNumber":" 43 ","deliveryMode":"Baidu_Cloud","packageUrl":"https://pan/s"})"),
            "升级响应字段无效：deliveryMode=Baidu_Cloud");
  EXPECT_EQ(read(R"({"hasUpdate":true,"version":"2","buildNumber":" 43 ","deliveryMode":"baidu_cloud","packageUrl":"https://pan/s"})"),
            "update 43");
  EXPECT_EQ(readProjectConfig(Json::parse(R"({"code":0,"data":{"id":12.0}})")), 12);
  EXPECT_THROW(readProjectConfig(Json::parse(R"({"code":0,"data":{"id":"12"}})")), account::ApiException);
}

}  // namespace
}  // namespace app::updates
