#include "app/core/account/session/account_controller.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTcpServer>

#include <map>

#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/avatar_image.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "common/wait_for_task.h"

namespace app::account {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::waitForTask;

constexpr const char* kProfile = R"({"code":0,"data":{"publicUserId":"u-1","email":"a@b.cn","userName":"ann"}})";
constexpr const char* kDevices = R"({"code":0,"data":{"devices":[{"installationId":"me","current":true}]}})";
constexpr const char* kBootstrap =
    R"({"code":0,"data":{"user":{"publicUserId":"u-1"},"deviceSeats":{"devices":[]},"sync":{"cursor":"c-7"}}})";

// Answers by path; paths without an entry get a 404.
class AccountControllerTest : public ::testing::Test {
 protected:
  AccountControllerTest() {
    replies = {{"/api/app/auth/login", R"({"code":0,"data":{"token":"tok-new"}})"},
               {"/api/app/auth/info", kProfile},
               {"/api/app/auth/device-login", kDevices},
               {"/api/app/session/bootstrap", kBootstrap},
               {"/api/app/auth/change-password", R"({"code":0})"},
               {"/api/app/auth/update-name", R"({"code":0})"},
               {"/api/app/profile/avatar", R"({"code":0,"data":{"avatar":"https://cdn/a.jpg"}})"}};
    bench.server.setHandler([this](const HttpRequest& request) {
      if (onRequest) onRequest(request);
      const auto it = replies.find(request.path);
      if (it == replies.end()) return HttpReply::json(404, "");
      return HttpReply::json(statusFor.count(request.path) ? statusFor[request.path] : 200, it->second);
    });
  }

  std::unique_ptr<AccountController> makeController() {
    auto controller = std::make_unique<AccountController>(*bench.tokens, std::make_shared<AuthClient>(bench.api, *bench.tokens),
                                                          compressAvatarForUpload);
    waitForTask([](AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(*controller));
    return controller;
  }
  std::optional<QString> storedToken() { return waitForTask(bench.tokens->read()); }
  size_t requestsTo(const QByteArray& path) const {
    size_t n = 0;
    for (const auto& request : bench.server.requests()) n += request.path == path;
    return n;
  }

  AccountTestBench bench;
  std::map<QByteArray, QByteArray> replies;
  std::map<QByteArray, int> statusFor;
  std::function<void(const HttpRequest&)> onRequest;
};

TEST_F(AccountControllerTest, RestoreFromStoredToken) {
  {
    const auto controller = makeController();  // no token: nothing is sent
    EXPECT_FALSE(controller->state().loggedIn);
    EXPECT_TRUE(bench.server.requests().empty());
  }
  waitForTask(bench.tokens->write("tok-old"));
  const auto controller = makeController();
  const AccountState& state = controller->state();
  EXPECT_TRUE(state.loggedIn);
  EXPECT_EQ(state.email, "a@b.cn");
  EXPECT_EQ(state.syncCursor, "c-7");
  ASSERT_TRUE(state.devices.has_value());
  EXPECT_TRUE(state.devices->devices.empty());  // the bootstrap's list replaces the device sign-in's
  EXPECT_FALSE(state.sessionBusy);
  EXPECT_EQ(bench.server.requests().front().headers.value("authorization"), "Bearer tok-old");
}

TEST_F(AccountControllerTest, UnauthorizedRestoreDeletesTheToken) {
  waitForTask(bench.tokens->write("tok-old"));
  replies["/api/app/auth/info"] = R"({"message":"登录已失效"})";
  statusFor["/api/app/auth/info"] = 401;
  const auto controller = makeController();
  EXPECT_FALSE(controller->state().loggedIn);
  EXPECT_EQ(controller->state().error, "登录已失效");
  EXPECT_EQ(controller->state().failureKind, ApiFailureKind::unauthorized);
  EXPECT_FALSE(storedToken().has_value());
}

TEST_F(AccountControllerTest, OfflineRestoreKeepsTheToken) {
  waitForTask(bench.tokens->write("tok-old"));
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  ApiClient::Config config;
  config.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(closed.serverPort()));
  closed.close();
  bench.api = std::make_shared<ApiClient>(*bench.tokens, config);
  const auto controller = makeController();
  EXPECT_FALSE(controller->state().loggedIn);
  EXPECT_EQ(controller->state().error, "网络异常，请检查网络连接");
  EXPECT_EQ(controller->state().failureKind, ApiFailureKind::offline);
  EXPECT_EQ(storedToken(), "tok-old");
}

TEST_F(AccountControllerTest, LoginThenLogoutDuringASecondLogin) {
  const auto controller = makeController();
  EXPECT_TRUE(waitForTask(controller->login("a@b.cn", "pw")));
  EXPECT_EQ(storedToken(), "tok-new");
  EXPECT_FALSE(controller->state().busy);
  EXPECT_EQ(controller->state().publicUserId, "u-1");

  waitForTask(controller->logout());
  EXPECT_FALSE(storedToken().has_value());
  // The user signs out while the service is still answering the sign-in.
  onRequest = [&](const HttpRequest& request) {
    if (request.path == "/api/app/auth/login") waitForTask(controller->logout());
  };
  EXPECT_FALSE(waitForTask(controller->login("a@b.cn", "pw")));
  EXPECT_FALSE(storedToken().has_value());
  EXPECT_FALSE(controller->state().loggedIn);
  EXPECT_FALSE(controller->state().busy);
  EXPECT_EQ(requestsTo("/api/app/auth/info"), 1u);  // only the first sign-in read the profile
}

TEST_F(AccountControllerTest, RefusedLoginAndBootstrap) {
  const auto controller = makeController();
  replies["/api/app/auth/login"] = R"({"code":1001,"message":"密码错误"})";
  EXPECT_FALSE(waitForTask(controller->login("a@b.cn", "pw")));
  EXPECT_EQ(controller->state().error, "密码错误");
  EXPECT_EQ(controller->state().failureKind, ApiFailureKind::application);
  EXPECT_FALSE(controller->state().busy);
  EXPECT_FALSE(storedToken().has_value());

  replies["/api/app/auth/login"] = R"({"code":0,"data":{"token":"tok-new"}})";
  replies["/api/app/session/bootstrap"] = R"({"code":5,"message":"席位已满"})";
  EXPECT_TRUE(waitForTask(controller->login("a@b.cn", "pw")));
  EXPECT_TRUE(controller->state().loggedIn);
  EXPECT_EQ(controller->state().sessionError, "设备初始化未完成：席位已满");
  EXPECT_FALSE(controller->state().sessionBusy);
  // The device sign-in's list stays when the bootstrap fails.
  ASSERT_TRUE(controller->state().devices.has_value());
  EXPECT_EQ(controller->state().devices->devices.size(), 1u);
}

TEST_F(AccountControllerTest, NameRulesAndPasswordChange) {
  waitForTask(bench.tokens->write("tok-old"));
  const auto controller = makeController();
  EXPECT_TRUE(waitForTask(controller->updateName("  " + QString(64, 'n') + "  ")));
  EXPECT_FALSE(waitForTask(controller->updateName(QString(65, 'n'))));
  EXPECT_FALSE(waitForTask(controller->updateName("   ")));
  EXPECT_EQ(requestsTo("/api/app/auth/update-name"), 1u);

  waitForTask(controller->changePassword("old-pw", "new-pw-123"));
  EXPECT_FALSE(controller->state().loggedIn);
  EXPECT_FALSE(storedToken().has_value());
}

QByteArray pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(200, 40, 40, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(AccountControllerTest, AvatarReachesTheServiceAsA256SquareJpeg) {
  waitForTask(bench.tokens->write("tok-old"));
  const auto controller = makeController();
  waitForTask(controller->uploadAvatar(pngOf(300, 200)));
  EXPECT_EQ(controller->state().avatar, "https://cdn/a.jpg");
  EXPECT_FALSE(controller->state().avatarBusy);
  const QByteArray body = bench.server.requests().back().body;
  const qsizetype start = body.indexOf("\r\n\r\n") + 4;
  const qsizetype end = body.lastIndexOf("\r\n--");
  const QByteArray jpeg = body.mid(start, end - start);
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
  const QImage received = QImage::fromData(jpeg, "JPEG");
  EXPECT_EQ(received.size(), QSize(256, 256));

  EXPECT_THROW(waitForTask(controller->uploadAvatar("no image")), AvatarImageError);
  EXPECT_EQ(controller->state().error, "头像上传失败，请重试");
  EXPECT_FALSE(controller->state().avatarBusy);
  EXPECT_EQ(requestsTo("/api/app/profile/avatar"), 1u);
}

}  // namespace
}  // namespace app::account
