#include "app/core/account/updates/about_update_flow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

#include <openssl/evp.h>

#include "app/core/account/session/feedback_wire.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/account/updates/update_package_signature.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"

namespace app::updates {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::waitForTask;
using State = AboutUpdateFlow::State;

class AboutUpdateFlowTest : public ::testing::Test {
 protected:
  AboutUpdateFlowTest() {
    package = QByteArray(300000, 'p');
    key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    publicKey.resize(32);
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length);
    const QByteArray digest = common::sha256(package);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    signature.resize(64);
    length = 64;
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(digest.constData()), static_cast<size_t>(digest.size()));
    routes["/api/client/project/config"] = R"({"code":0,"data":{"id":12}})";
    upgrade = QString(R"({"hasUpdate":true,"version":"2.0","buildNumber":3,"deliveryMode":"direct_download",
      "packageUrl":"%1/t.deb","sha256":"%2","packageBytes":300000,"signatureThumbprint":"%3","releaseNotes":"更快"})")
                  .arg(bench.server.baseUrl(), QString::fromLatin1(digest.toHex()), UpdatePackageSignature::fingerprint(publicKey));
    bench.server.setHandler([this](const HttpRequest& request) {
      HttpReply reply;
      if (request.path == "/t.deb") {
        reply.body = package;
        if (dropPackage) reply.cutAfter = 1000;
        return reply;
      }
      if (request.path == "/t.deb.sig") {
        reply.body = signature;
        return reply;
      }
      if (request.path == "/api/client/upgrade/desktop")
        return HttpReply::json(200, R"({"code":0,"message":"新版本","data":)" + upgrade.toUtf8() + "}");
      const auto it = routes.find(request.path);
      return it == routes.end() ? HttpReply::json(404, "") : HttpReply::json(200, it->second);
    });
    ClientUpdateInstaller::Options options;
    options.folder = folder.filePath("tolvane-update");
    options.publicKey = publicKey;
    options.launchInstaller = [this](const QString& path) { launched.push_back(path); };
    options.launchExternalUrl = [this](const QUrl& url) { opened.push_back(url); };
    flow = std::make_unique<AboutUpdateFlow>(std::make_shared<ClientReleaseClient>(bench.api, 12),
                                             std::make_shared<ClientUpdateInstaller>(options));
  }

  AccountTestBench bench;
  QTemporaryDir folder;
  QByteArray package, publicKey, signature;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::map<QByteArray, QByteArray> routes;
  QString upgrade;
  bool dropPackage = false;
  std::vector<QString> launched;
  std::vector<QUrl> opened;
  std::unique_ptr<AboutUpdateFlow> flow;
};

TEST_F(AboutUpdateFlowTest, CheckDownloadConfirmInstall) {
  EXPECT_EQ(flow->updateLabel(), "检查更新");
  waitForTask(flow->pressMain());
  EXPECT_EQ(flow->state(), State::available);
  EXPECT_EQ(flow->updateLabel(), "下载更新");
  EXPECT_EQ(flow->updateDetails(), "发现 2.0+3 · 新版本\n更新说明：更快");

  waitForTask(flow->pressMain());
  EXPECT_EQ(flow->state(), State::readyToInstall);
  EXPECT_EQ(flow->updateLabel(), "确认安装");
  waitForTask(flow->pressMain());
  EXPECT_EQ(flow->state(), State::available);
  EXPECT_EQ(flow->message(), "安装器已启动");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_FALSE(flow->failureReport().has_value());
}

TEST_F(AboutUpdateFlowTest, FailedTransferOffersTheLinkAndCancelDeletesTheInstaller) {
  waitForTask(flow->checkForUpdate());
  dropPackage = true;
  waitForTask(flow->openUpdate());
  EXPECT_EQ(flow->state(), State::available);
  EXPECT_EQ(flow->updateLabel(), "打开 HTTPS 下载");
  ASSERT_TRUE(flow->failureReport().has_value());
  EXPECT_EQ(account::failureReportPayload(*flow->failureReport())["errorCode"], "downloadFailed");
  EXPECT_EQ(account::failureReportPayload(*flow->failureReport())["errorLocation"], "update.install");
  waitForTask(flow->openUpdate());
  EXPECT_EQ(flow->message(), "已打开下载链接");
  EXPECT_EQ(opened.size(), 1u);

  dropPackage = false;
  waitForTask(flow->checkForUpdate());
  waitForTask(flow->openUpdate());
  ASSERT_EQ(flow->state(), State::readyToInstall);
  flow->cancelInstall();
  EXPECT_EQ(flow->message(), "已取消安装");
  EXPECT_TRUE(QDir(folder.filePath("tolvane-update")).entryList({"*.deb"}, QDir::Files).isEmpty());
}

TEST_F(AboutUpdateFlowTest, CheckFailuresAndLinkOnlyAnswers) {
  routes["/api/client/project/config"] = R"({"code":0,"data":{"id":13}})";
  waitForTask(flow->checkForUpdate());
  EXPECT_EQ(flow->state(), State::error);
  EXPECT_EQ(flow->message(), "服务配置项目不匹配");
  EXPECT_EQ(flow->updateLabel(), "重试");
  ASSERT_TRUE(flow->showsFailureDetails());
  EXPECT_EQ(account::failureReportPayload(*flow->failureReport())["errorCode"], "contract");
  EXPECT_EQ(account::failureReportPayload(*flow->failureReport())["errorLocation"], "update.check");

  routes["/api/client/project/config"] = R"({"code":0,"data":{"id":12}})";
  upgrade = R"({"hasUpdate":true,"version":"2","buildNumber":"3","deliveryMode":"baidu_cloud","packageUrl":"https://pan.example/s/1","accessCode":"ab12"})";
  waitForTask(flow->checkForUpdate());
  EXPECT_EQ(flow->updateLabel(), "打开下载");
  EXPECT_TRUE(flow->updateDetails().contains("\n提取码：ab12"));
  waitForTask(flow->pressMain());
  EXPECT_EQ(flow->message(), "已打开下载链接");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://pan.example/s/1"));

  // A direct download without a signature key: only the link is offered.
  upgrade = QString(R"({"hasUpdate":true,"version":"2","buildNumber":"3","deliveryMode":"direct_download","packageUrl":"https://h/t.deb","sha256":"%1"})")
                .arg(QString(64, 'a'));
  waitForTask(flow->checkForUpdate());
  EXPECT_TRUE(flow->manualDownload());
  EXPECT_EQ(flow->message(), "新版本；缺少自动安装校验信息，请通过 HTTPS 链接手动下载");
  EXPECT_EQ(flow->updateLabel(), "打开 HTTPS 下载");
}

}  // namespace
}  // namespace app::updates
