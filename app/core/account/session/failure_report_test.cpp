#include "app/core/account/session/failure_report.h"

#include <gtest/gtest.h>

#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/feedback_client.h"
#include "app/core/account/session/feedback_wire.h"
#include "app/core/account/session/legal_documents.h"
#include "app/core/account/session/legal_documents_wire.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::account {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::Json;
using common::waitForTask;

TEST(FailureReportTest, DiagnosticLogKeepsOnlySafeIdentifiers) {
  const struct {
    QString body;
    QString expected;
  } cases[] = {
      {"", "未上传原始响应正文"},
      {"not json", "未上传原始响应正文"},
      {R"({"error":{"message":"key sk-abc leaked","type":"invalid_request","code":"rate_limit_exceeded"}})",
       R"({"code":"rate_limit_exceeded","type":"invalid_request"})"},
      {R"({"code":429,"status":"too many requests"})", R"({"code":429})"},
      {R"({"code":"bad code!"})", "未上传原始响应正文"},
      {R"({"code":"a.b:c-d_9"})", R"({"code":"a.b:c-d_9"})"},
      {R"({"code":")" + QString(129, 'a') + R"("})", "未上传原始响应正文"},
      {R"({"error":"text","code":"top"})", R"({"code":"top"})"},
      {R"({"code":true,"type":null,"status":[1]})", "未上传原始响应正文"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFailureDetails(c.body), c.expected) << c.body.toStdString();

  QString exact = R"({"code":"x","pad":")";
  exact += QString(65536 - exact.size() - 2, 'p') + R"("})";
  ASSERT_EQ(exact.size(), 65536);
  EXPECT_EQ(safeFailureDetails(exact), R"({"code":"x"})");
  EXPECT_EQ(safeFailureDetails(exact + " "), "原始响应过大，未上传正文");
}

TEST(FailureReportTest, PayloadIsBoundedAndRedacted) {
  const FailureReport plain("c", "l", "s");
  EXPECT_EQ(failureReportPayload(plain)["context"].size(), 1u);  // preparedAt only
  const QString code(200, 'e');
  const FailureReport report(code, "account.auth", "失败 Authorization: Bearer sk-live-0123456789abcdef " + QString(600, 'x'),
                             R"({"code":"E1"})", 401);
  const Json& p = failureReportPayload(report);
  std::vector<std::string> keys;
  for (const auto& [key, value] : p.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"sourceClient", "platform", "errorCode", "errorLocation", "summary",
                                            "appVersion", "buildNumber", "osVersion", "arch", "submissionId",
                                            "diagnosticLog", "context"}));
  EXPECT_EQ(QString::fromStdString(p["errorCode"]), QString(128, 'e') + QChar(0x2026));
  const QString summary = QString::fromStdString(p["summary"]);
  EXPECT_FALSE(summary.contains("sk-live-0123456789abcdef"));
  EXPECT_TRUE(summary.contains("[已隐藏]"));
  EXPECT_EQ(summary.size(), 513);
  EXPECT_EQ(p["diagnosticLog"], R"({"code":"E1"})");
  EXPECT_EQ(p["context"]["httpStatus"], 401);
  EXPECT_EQ(p["submissionId"].get<std::string>().size(), 36u);
  EXPECT_TRUE(report.preview().contains("\n  \"sourceClient\": \"desktop_app\""));
}

TEST(FailureReportTest, FeedbackReceiptIsChecked) {
  AccountTestBench bench;
  FeedbackClient client(bench.api);
  const FailureReport report("offline", "update.check", "应用更新失败");
  QByteArray answer = R"({"code":0,"data":{"feedbackId":" fb-1 ","idempotent":true}})";
  bench.server.setHandler([&](const HttpRequest&) { return HttpReply::json(200, answer); });
  EXPECT_EQ(waitForTask(client.submit(report)).feedbackId, "fb-1");
  EXPECT_EQ(bench.server.requests().back().path, "/api/app/feedback/logs");
  EXPECT_EQ(Json::parse(bench.server.requests().back().body.toStdString()), failureReportPayload(report));
  const auto failure = [&](QByteArray body) -> std::string {
    answer = body;
    try {
      waitForTask(client.submit(report));
      return "no failure";
    } catch (const ApiException& e) {
      return e.message().toStdString();
    }
  };
  EXPECT_EQ(failure(R"({"code":0,"data":{"feedbackId":7}})"), "/app/feedback/logs 缺少有效字段 feedbackId");
  EXPECT_EQ(failure(R"({"code":0,"data":{"feedbackId":"f","idempotent":"yes"}})"),
            "/app/feedback/logs 字段 idempotent 类型无效");
}

class LegalDocumentsTest : public ::testing::Test {
 protected:
  LegalDocumentStore::Config config() {
    LegalDocumentStore::Config c;
    c.serviceBase = QUrl(bench.server.baseUrl());
    return c;
  }
  void answer(QByteArray body) {
    bench.server.setHandler([body](const HttpRequest&) { return HttpReply::json(200, body); });
  }
  static QByteArray agreement(const QString& markdown, const Json& revision = 3, const Json& date = "2026-12-01") {
    return QByteArray::fromStdString(
        Json{{"code", 0},
             {"data", {{"contentMarkdown", markdown.toStdString()}, {"updatedAt", date}, {"revision", revision}, {"title", "用户协议"}}}}
            .dump());
  }

  AccountTestBench bench;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("prefs.json")};
  Prefs prefs{[this] { return &store; }};
  LegalDocumentStore legal{prefs, config()};
};

TEST_F(LegalDocumentsTest, MarkdownBecomesSections) {
  const Json sections = markdownSections(
      "# 用户协议\r\n\r\n前言\r\n\r\n## 第一条\r\n续行\n\n正文一\n  \n正文二\n\n# 别的标题", "用户协议");
  EXPECT_EQ(sections, Json::parse(R"([{"title":"","paragraphs":["前言"]},
    {"title":"第一条\n续行","paragraphs":["正文一","正文二","# 别的标题"]}])"));

  answer(agreement("# 用户协议\n\n## 一\n\n内容"));
  const LegalDocuments online = waitForTask(legal.loadOnline("terms"));
  EXPECT_EQ(online.version, "terms.3");
  EXPECT_EQ(online.updatedAt, "2026-12-01");
  EXPECT_EQ(online.document("terms").sections[0].paragraphs[0], "内容");
  EXPECT_TRUE(bench.server.requests().back().path.startsWith("/api/public/agreements/"));
  EXPECT_FALSE(bench.server.requests().back().headers.contains("authorization"));
}

TEST_F(LegalDocumentsTest, BadAgreementsFail) {
  const auto failure = [&](QByteArray body) -> std::string {
    answer(body);
    try {
      waitForTask(legal.loadOnline("privacy"));
      return "no failure";
    } catch (const LegalDocumentError& e) {
      return e.message().toStdString();
    }
  };
  EXPECT_EQ(failure(agreement("# 用户协议")), "协议正文为空");
  EXPECT_EQ(failure(agreement("x", 3, "2026-1-5")), "协议正文无效");
  EXPECT_EQ(failure(agreement("x", "3")), "协议正文无效");
  EXPECT_EQ(failure(agreement("x", 0)), "协议正文无效");
  EXPECT_EQ(failure(R"({"code":1,"data":{}})"), "协议响应无效");
  EXPECT_EQ(failure(R"({"code":0})"), "协议响应无效");
  EXPECT_THROW(waitForTask(legal.loadOnline("cookies")), InvalidArgumentError);
}

TEST_F(LegalDocumentsTest, ConsentRecordNamesTheViewedRevisions) {
  answer(agreement("## 一\n\n内容", 9));
  waitForTask(legal.loadOnline("terms"));
  waitForTask(legal.record("account", "a@b.cn"));
  waitForTask(legal.record("account", "c@d.cn"));
  const QString key = LegalDocumentStore::confirmationKey("account", "a@b.cn");
  EXPECT_EQ(key, "legal.confirmation.account." + common::sha256Hex(QByteArray("a@b.cn")));
  EXPECT_EQ(LegalDocumentStore::confirmationKey("account", ""),
            "legal.confirmation.account.e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const auto stored = waitForTask(prefs.getString(key));
  ASSERT_TRUE(stored.has_value());
  const Json record = Json::parse(stored->toStdString());
  EXPECT_EQ(record["version"], "2026.12.1");
  EXPECT_EQ(record["viewedRevisions"], Json::parse(R"({"terms":"9"})"));
  EXPECT_EQ(record["documents"], Json::parse(R"(["terms","privacy"])"));
  EXPECT_EQ(record["scope"], "account");
  EXPECT_TRUE(QString::fromStdString(record["onlineUrls"]["privacy"]).endsWith("/page"));
  EXPECT_TRUE(waitForTask(prefs.getString(LegalDocumentStore::confirmationKey("account", "c@d.cn"))).has_value());
}

}  // namespace
}  // namespace app::account
