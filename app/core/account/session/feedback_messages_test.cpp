#include "app/core/account/session/feedback_messages.h"

#include <gtest/gtest.h>

#include "app/core/account/account_messages.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"

#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/feedback_wire.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/wait_for_task.h"

namespace app::account {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::Json;
using common::waitForTask;

// A tool-group window's sender wired straight to the main window's registry, the service behind
// it on the loopback server.
class FeedbackThroughMainWindowTest : public ::testing::Test {
 protected:
  FeedbackThroughMainWindowTest() {
    addFeedbackMessage(registry, bench.api);
    bench.server.setHandler([this](const HttpRequest&) { return HttpReply::json(status, answer); });
  }
  QCoro::Task<Json> callMain(QString method, Json payload) {
    MessageContext call;
    call.kind = QStringLiteral("ocr");
    call.method = std::move(method);
    call.payload = std::move(payload);
    return registry.dispatch(std::move(call));
  }
  std::string sendFailure(const FailureReport& report) {
    try {
      waitForTask(send(report));
      return "no failure";
    } catch (const ApiException& e) {
      return apiFailureKindName(e.kind()).toStdString() + ": " + e.message().toStdString();
    }
  }

  AccountTestBench bench;
  MessageRegistry registry{MessageRegistry::failWith("UNKNOWN")};
  std::function<QCoro::Task<FeedbackReceipt>(FailureReport)> send =
      feedbackThroughMainWindow([this](MessageName method, Json payload) {
        return callMain(method.toQString(), std::move(payload));
      });
  int status = 200;
  QByteArray answer = R"({"code":0,"data":{"feedbackId":"fb-7"}})";
};

TEST_F(FeedbackThroughMainWindowTest, TheReportReachesTheServiceUnchangedAndFailuresKeepTheirKind) {
  const FailureReport report("ocr_failed", "ocr.recognize", "请求处理失败", R"({"code":"E1"})", 500);
  EXPECT_EQ(waitForTask(send(report)).feedbackId, "fb-7");
  ASSERT_EQ(bench.server.requests().size(), 1u);
  EXPECT_EQ(bench.server.requests().back().path, "/api/app/feedback/logs");
  // The same submission id and every member as built in the tool window.
  EXPECT_EQ(Json::parse(bench.server.requests().back().body.toStdString()), failureReportPayload(report));

  // The dialog tells "请先在主窗口登录" by the kind, so it must survive the way back.
  status = 401;
  answer = R"({"code":401,"message":"未登录"})";
  EXPECT_EQ(sendFailure(report).rfind("unauthorized: ", 0), 0u) << sendFailure(report);
  status = 200;
  answer = R"({"code":0,"data":{}})";
  EXPECT_EQ(sendFailure(report), "contract: /app/feedback/logs 缺少有效字段 feedbackId");
}

TEST_F(FeedbackThroughMainWindowTest, APayloadThatIsNoReportIsRefusedBeforeAnythingIsSent) {
  const Json good = failureReportPayload(FailureReport("code", "ai.request", "摘要"));
  const auto changed = [&good](const std::function<void(Json&)>& change) {
    Json copy = good;
    change(copy);
    return copy;
  };
  const Json refused[] = {
      Json::object(),
      Json("text"),
      changed([](Json& p) { p["extra"] = "x"; }),
      changed([](Json& p) { p.erase("arch"); }),
      changed([](Json& p) { p["errorCode"] = std::string(200, 'e'); }),
      changed([](Json& p) { p["summary"] = 5; }),
      changed([](Json& p) { p["submissionId"] = "not-a-uuid"; }),
      changed([](Json& p) { p["sourceClient"] = "server"; }),
      changed([](Json& p) { p["context"]["httpStatus"] = "500"; }),
      changed([](Json& p) { p["context"]["cookie"] = "c"; }),
      changed([](Json& p) { p["context"]["preparedAt"] = "yesterday"; }),
  };
  for (const Json& report : refused) {
    try {
      waitForTask(callMain("account.feedbackSubmit", Json{{"report", report}}));
      ADD_FAILURE() << "accepted " << report.dump();
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), "INVALID_ARGUMENT") << report.dump();
    }
  }
  EXPECT_THROW(waitForTask(callMain("account.feedbackSubmit", Json::object())), ChannelError);
  EXPECT_TRUE(bench.server.requests().empty());

  // A summary holding a secret is redacted again by the main window.
  Json secret = good;
  secret["summary"] = "Authorization: Bearer sk-live-123456789";
  waitForTask(callMain("account.feedbackSubmit", Json{{"report", secret}}));
  ASSERT_EQ(bench.server.requests().size(), 1u);
  const Json sent = Json::parse(bench.server.requests().back().body.toStdString());
  EXPECT_EQ(sent["submissionId"], good["submissionId"]);
  EXPECT_EQ(QString::fromStdString(sent["summary"].get<std::string>()).contains("sk-live"), false) << sent.dump();
}

// A report as a tool window writes it, with and without the response's status.
constexpr const char* kReportWithStatus =
    R"({"report":{"sourceClient":"desktop_app","platform":"linux","errorCode":"ocr_failed","errorLocation":"ocr.recognize",)"
    R"("summary":"请求处理失败","appVersion":"1.0.1","buildNumber":"2","osVersion":"Debian GNU/Linux 12",)"
    R"("arch":"x64","submissionId":"0f8fad5b-d9cb-469f-a165-70867728950e","diagnosticLog":"{\"code\":\"E1\"}",)"
    R"("context":{"preparedAt":"2026-01-02T03:04:05.006Z","httpStatus":500}}})";
constexpr const char* kReportWithoutStatus =
    R"({"report":{"sourceClient":"desktop_app","platform":"linux","errorCode":"code","errorLocation":"ai.request",)"
    R"("summary":"摘要","appVersion":"1.0.1","buildNumber":"2","osVersion":"Debian GNU/Linux 12","arch":"x64",)"
    R"("submissionId":"7c9e6679-7425-40de-944b-e07fc1f90ae7","diagnosticLog":"","context":{"preparedAt":"2026-01-02T03:04:05.006Z"}}})";

TEST(FeedbackMessages, TheReportAndItsReceiptKeepTheirWire) {
  expectGoldenRoundTrip(kAccountFeedback, kReportWithStatus, R"({"feedbackId":"fb-7"})");
  expectGoldenRoundTrip(kAccountFeedback, kReportWithoutStatus, R"({"feedbackId":"fb-8"})");
  // What the tool window builds is what the golden pins: the same members in the same order.
  const auto keysOf = [](const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
  };
  const Json built = encodeFeedbackSubmitRequest({FailureReport("ocr_failed", "ocr.recognize", "请求处理失败", R"({"code":"E1"})", 500)});
  const Json pinned = Json::parse(kReportWithStatus);
  EXPECT_EQ(keysOf(built), keysOf(pinned));
  EXPECT_EQ(keysOf(built.at("report")), keysOf(pinned.at("report")));
  EXPECT_EQ(keysOf(built.at("report").at("context")), keysOf(pinned.at("report").at("context")));
  EXPECT_EQ(built.at("report").at("diagnosticLog"), pinned.at("report").at("diagnosticLog"));
}

TEST(FeedbackMessages, AReceiptWithoutAnIdIsTheMainWindowsContractFailure) {
  for (const char* reply : {"null", "{}", R"({"feedbackId":""})", R"({"feedbackId":7})", R"(["fb-7"])"}) {
    try {
      kAccountFeedback.reply.decode(Json::parse(reply));
      ADD_FAILURE() << reply << " was read as a receipt";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.kind(), ApiFailureKind::contract) << reply;
      EXPECT_EQ(e.message().toStdString(), "主窗口返回的日志回执无效") << reply;
    }
  }
}

}  // namespace
}  // namespace app::account
