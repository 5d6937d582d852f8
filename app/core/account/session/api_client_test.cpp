#include "app/core/account/session/api_client_wire.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrlQuery>

#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/api_reply_wire.h"
#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "common/json_fields.h"
#include "common/wait_for_task.h"

namespace app::account {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
using tolvane::test::TestCertificates;
namespace {

using common::Json;
using common::waitForTask;

struct EnvelopeCase {
  const char* name;
  int status;
  QByteArray body;
  std::optional<ApiFailureKind> kind;  // none: success
  QString message;
};

class ApiClientTest : public ::testing::Test {
 protected:
  // The failure of one GET answered with `reply`, or none on success.
  std::optional<ApiException> callWith(HttpReply reply) {
    bench.server.setHandler([reply](const HttpRequest&) { return reply; });
    try {
      waitForTask(bench.api->call("GET", "/app/auth/info"));
      return std::nullopt;
    } catch (const ApiException& e) {
      return e;
    }
  }
  AccountTestBench bench;
};

TEST_F(ApiClientTest, EnvelopeAndStatusTable) {
  const std::vector<EnvelopeCase> cases{
      {"code 0 without data", 200, R"({"code":0,"message":"ok"})", std::nullopt, ""},
      {"code 0.0", 200, R"({"code":0.0})", std::nullopt, ""},
      {"code as text", 200, R"({"code":"0"})", ApiFailureKind::contract, "服务响应缺少错误码"},
      {"code missing", 200, R"({"message":"x"})", ApiFailureKind::contract, "服务响应缺少错误码"},
      {"code 401", 200, R"({"code":401,"message":"登录已过期"})", ApiFailureKind::unauthorized, "登录已过期"},
      {"refusal without message", 200, R"({"code":7})", ApiFailureKind::application, "请求失败"},
      {"numeric message", 200, R"({"code":3,"message":42})", ApiFailureKind::application, "42"},
      {"html page", 200, "<html>hi</html>", ApiFailureKind::contract, "服务响应格式无效"},
      {"json array", 200, "[1,2]", ApiFailureKind::contract, "服务响应格式无效"},
      {"status 401 empty", 401, "", ApiFailureKind::unauthorized, "请求失败，请稍后重试"},
      {"status 503 with message", 503, R"({"message":"维护中"})", ApiFailureKind::server, "维护中"},
      {"status 500 empty", 500, "", ApiFailureKind::server, "服务暂时不可用，请稍后重试"},
      {"status 404 ignores code", 404, R"({"code":0})", ApiFailureKind::application, "请求失败，请稍后重试"},
  };
  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = callWith(HttpReply::json(c.status, c.body));
    if (!c.kind) {
      EXPECT_FALSE(failure.has_value()) << failure->message().toStdString();
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), *c.kind);
    EXPECT_EQ(failure->message(), c.message);
  }
}

TEST_F(ApiClientTest, TransportFailures) {
  // A port nobody listens on.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 port = closed.serverPort();
  closed.close();
  ApiClient offline(*bench.tokens, {.baseUrl = QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(port))});
  try {
    waitForTask(offline.call("GET", "/app/auth/info"));
    FAIL() << "a refused connection succeeded";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.kind(), ApiFailureKind::offline);
    EXPECT_EQ(e.message(), "网络异常，请检查网络连接");
  }

  // A server whose certificate comes from an authority nobody trusts.
  LoopbackHttpServer untrusted({.tls = TestCertificates::create("Untrusted authority")});
  untrusted.setHandler([](const HttpRequest&) { return HttpReply::json(200, R"({"code":0})"); });
  ApiClient refused(*bench.tokens, {.baseUrl = QUrl(untrusted.baseUrl() + "/api")});
  try {
    waitForTask(refused.call("GET", "/app/auth/info"));
    FAIL() << "an untrusted certificate was accepted";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.kind(), ApiFailureKind::application);
    EXPECT_EQ(e.message(), "请求失败，请稍后重试");
  }
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(ApiClientTest, TokenHeaderFollowsTheStore) {
  bench.server.setHandler([](const HttpRequest&) { return HttpReply::json(200, R"({"code":0})"); });
  waitForTask(bench.api->call("GET", "/a"));
  waitForTask(bench.tokens->write(""));
  waitForTask(bench.api->call("GET", "/b"));
  waitForTask(bench.tokens->write("tok-1"));
  waitForTask(bench.api->call("POST", "/c", {.data = Json{{"projectId", 12}}, .query = {{"q", "a b&c"}}}));
  const auto& requests = bench.server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].headers.contains("authorization"));
  EXPECT_FALSE(requests[1].headers.contains("authorization"));
  EXPECT_EQ(requests[2].headers.value("authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[2].target, "/api/c?q=a%20b%26c");
  EXPECT_EQ(requests[2].body, R"({"projectId":12})");
  EXPECT_EQ(requests[2].headers.value("content-type"), "application/json");
}

TEST(ApiReplyFieldsTest, ReadersFollowTheirTable) {
  const QString path = "/app/auth/info";
  const Json map = Json::parse(R"({"s":"  x  ","blank":"   ","n":3.9,"ntext":"3","b":true,"btext":"true","nul":null})");
  EXPECT_EQ(requireString(common::fieldOf(map, "s"), path), "x");
  const auto message = [&](auto read) -> std::string {
    try {
      read();
      return "no failure";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.kind(), ApiFailureKind::contract);
      return e.message().toStdString();
    }
  };
  EXPECT_EQ(message([&] { requireString(common::fieldOf(map, "blank"), path); }), "/app/auth/info 缺少有效字段 blank");
  EXPECT_EQ(message([&] { requireString(common::fieldOf(map, "n"), path); }), "/app/auth/info 缺少有效字段 n");
  EXPECT_EQ(optionalString(common::fieldOf(map, "nul"), path), "");
  EXPECT_EQ(message([&] { optionalString(common::fieldOf(map, "n"), path); }), "/app/auth/info 字段 n 类型无效");
  EXPECT_EQ(optionalInt(common::fieldOf(map, "n"), path), 3);
  EXPECT_EQ(optionalInt(common::fieldOf(map, "absent"), path), 0);
  EXPECT_EQ(message([&] { optionalInt(common::fieldOf(map, "ntext"), path); }), "/app/auth/info 字段 ntext 类型无效");
  EXPECT_EQ(optionalBool(common::fieldOf(map, "b"), path), true);
  EXPECT_EQ(optionalBool(common::fieldOf(map, "nul"), path), std::nullopt);
  EXPECT_EQ(message([&] { optionalBool(common::fieldOf(map, "btext"), path); }), "/app/auth/info 字段 btext 类型无效");
  EXPECT_EQ(message([&] { requireDataMap(Json{{"code", 0}}, path); }), "/app/auth/info 返回 data 不是对象");
  EXPECT_EQ(contractFailure("坏了", QString("原因")).message(), "坏了：原因");
}

class AuthClientTest : public ApiClientTest {
 protected:
  AuthClient auth{bench.api, *bench.tokens};
  void answer(QByteArray body) {
    bench.server.setHandler([body](const HttpRequest&) { return HttpReply::json(200, body); });
  }
  std::string failureOf(QCoro::Task<void> task) {
    try {
      waitForTask(std::move(task));
      return "no failure";
    } catch (const ApiException& e) {
      return e.message().toStdString();
    }
  }
};

TEST_F(AuthClientTest, TokenAndProfileReplies) {
  answer(R"({"code":0,"data":{"token":"  "}})");
  try {
    waitForTask(auth.login("a@b.cn", "pw"));
    FAIL();
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), "/app/auth/login 缺少有效字段 token");
  }
  answer(R"({"code":0,"data":{"token":" t-9 "}})");
  EXPECT_EQ(waitForTask(auth.loginByCode("a@b.cn", "123456")), "t-9");
  EXPECT_EQ(bench.server.requests().back().body, R"({"email":"a@b.cn","code":"123456","projectId":12})");

  answer(R"({"code":0,"data":{"publicUserId":"u1","email":"a@b.cn","userName":null}})");
  const UserProfileDto profile = waitForTask(auth.info());
  EXPECT_EQ(profile.publicUserId, "u1");
  EXPECT_EQ(profile.userName, "");
}

TEST_F(AuthClientTest, DeviceListsAndRemoval) {
  answer(R"({"code":0,"data":{"devices":[
    {"installationId":"a","deviceName":"pc","lastActiveAt":"","lastSeenAt":"2024-05-01","current":true},
    {"installationId":"b"}]}})");
  const DeviceListDto list = waitForTask(auth.devices(""));
  ASSERT_EQ(list.devices.size(), 2u);
  EXPECT_EQ(list.devices[0].lastActiveAt, "2024-05-01");
  EXPECT_TRUE(list.devices[0].current);
  EXPECT_EQ(list.devices[1].lastActiveAt, "");
  EXPECT_FALSE(list.devices[1].current);
  EXPECT_EQ(bench.server.requests().back().target, "/api/app/account/devices");  // no empty query

  answer(R"({"code":0,"data":{"devices":[{"installationId":"a","current":"yes"}]}})");
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await auth.devices("x"); }()),
            "/app/account/devices 字段 current 类型无效");
  answer(R"({"code":0,"data":{"devices":[3]}})");
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await auth.devices("x"); }()).rfind(
                "/app/account/devices devices 字段类型无效：", 0),
            0u);

  const QString current = waitForTask(bench.tokens->ensureInstallationId());
  const size_t sent = bench.server.requests().size();
  EXPECT_EQ(failureOf(auth.deleteDevice(current)), "不能删除本机");
  EXPECT_EQ(failureOf(auth.deleteDevice("  ")), "设备 ID 不能为空");
  EXPECT_EQ(bench.server.requests().size(), sent);
  answer(R"({"code":0})");
  waitForTask(auth.deleteDevice(" " + current + " "));
  EXPECT_EQ(bench.server.requests().back().method, "DELETE");
  EXPECT_EQ(bench.server.requests().back().target,
            "/api/app/account/devices/%20" + current.toUtf8() + "%20?currentInstallationId=" + current.toUtf8());

  answer(R"({"code":0,"data":{"user":{"publicUserId":"u"},"sync":{"cursor":"c"}}})");
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await auth.bootstrap(); }()),
            "/app/account/devices 返回 data 不是对象");
}

TEST_F(AuthClientTest, AvatarAddressFromReplyOrProfile) {
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await auth.uploadAvatar(QByteArray()); }()), "头像文件为空");
  answer(R"({"code":0,"data":" https://cdn/a.jpg "})");
  EXPECT_EQ(waitForTask(auth.uploadAvatar("jpeg-bytes")), "https://cdn/a.jpg");
  const HttpRequest upload = bench.server.requests().back();
  EXPECT_TRUE(upload.headers.value("content-type").startsWith("multipart/form-data; boundary="));
  EXPECT_TRUE(upload.body.contains("name=\"avatar\"\r\n"));
  EXPECT_FALSE(upload.body.contains("filename"));

  bench.server.setHandler([](const HttpRequest& request) {
    if (request.path == "/api/app/profile/avatar") return HttpReply::json(200, R"({"code":0,"data":{}})");
    return HttpReply::json(200, R"({"code":0,"data":{"publicUserId":"u","email":"e@x.cn","avatar":"https://cdn/b.jpg"}})");
  });
  EXPECT_EQ(waitForTask(auth.uploadAvatar("jpeg-bytes")), "https://cdn/b.jpg");
  answer(R"({"code":0,"data":{"avatar":5}})");
  EXPECT_EQ(failureOf([&]() -> QCoro::Task<void> { co_await auth.uploadAvatar("x"); }()),
            "/app/profile/avatar 字段 avatar 类型无效");
}

}  // namespace
}  // namespace app::account
