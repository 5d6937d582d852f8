#include "app/shared/widgets/failure_report_actions.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"

#include "app/core/account/session/testing/account_test_support.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "common/wait_for_task.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::waitForTask;

TEST(RequestFailureDialogTest, CopyTextIsRedacted) {
  AppRequestFailureOptions options;
  const QString text = requestFailureCopyText("失败", "", options);
  EXPECT_EQ(text, "失败\nHTTP：无 HTTP 响应\n供应商响应 / 本地错误：\n");
  options.statusCode = 401;
  options.diagnosticContext = "model gpt";
  const QString withToken = requestFailureCopyText("失败", "token Bearer sk-abcdef0123456789xyz", options);
  EXPECT_TRUE(withToken.contains("HTTP：401"));
  EXPECT_TRUE(withToken.contains("model gpt"));
  EXPECT_FALSE(withToken.contains("sk-abcdef0123456789xyz"));
  EXPECT_TRUE(withToken.contains("[已隐藏]"));
}

TEST(RequestFailureDialogTest, SendingMovesThroughItsStates) {
  AccountTestBench bench;
  account::FeedbackClient client(bench.api);
  int status = 401;
  bench.server.setHandler([&](const HttpRequest&) {
    return HttpReply::json(status, status == 200 ? R"({"code":0,"data":{"feedbackId":"fb-9"}})" : "");
  });
  FailureReportActions actions(account::FailureReport("request_failed", "ai.request", "请求处理失败"), "copy",
                               [&client](account::FailureReport report) { return client.submit(std::move(report)); });
  EXPECT_EQ(actions.sendLabel(), "发送日志");
  waitForTask(actions.send());
  EXPECT_EQ(actions.error(), "请先在主窗口登录，再发送日志");
  EXPECT_EQ(actions.sendLabel(), "重试发送");

  status = 500;
  waitForTask(actions.send());
  EXPECT_EQ(actions.error(), "日志发送失败：服务暂时不可用，请稍后重试");

  status = 200;
  auto first = actions.send();
  EXPECT_EQ(actions.sendLabel(), "发送中…");
  EXPECT_FALSE(actions.sendEnabled());
  waitForTask(actions.send());  // ignored while the first runs
  waitForTask(std::move(first));
  EXPECT_EQ(actions.sendLabel(), "已发送");
  EXPECT_FALSE(actions.sendEnabled());
  ASSERT_TRUE(actions.receipt().has_value());
  EXPECT_EQ(actions.receipt()->feedbackId, "fb-9");
  EXPECT_EQ(bench.server.requests().size(), 3u);
}

// A failure the user can remedy offers the remedy as the main action, not a report upload; it
// closes the dialog and then runs.
TEST(RequestFailureDialogTest, ARemedyTakesTheSendButtonsPlace) {
  QWidget window;
  window.resize(800, 700);
  window.show();
  int ran = 0;
  AppRequestFailureOptions options;
  options.remedy = FailureRemedy{QStringLiteral("打开 AI 设置"), [&] { ++ran; }};
  showAppRequestFailureDialog(&window, "尚未配置或启用 AI 模型", "", options);
  const QList<AppModalRoute*> routes = AppModalRoute::openRoutes(&window);
  ASSERT_EQ(routes.size(), 1);
  QStringList labels;
  AppDialogButton* remedy = nullptr;
  for (AppDialogButton* button : routes.front()->findChildren<AppDialogButton*>()) {
    labels << button->label();
    if (button->label() == QStringLiteral("打开 AI 设置")) remedy = button;
  }
  QStringList expected{"复制错误日志", "打开 AI 设置", "关闭"};
  labels.sort();
  expected.sort();
  EXPECT_EQ(labels, expected);
  ASSERT_NE(remedy, nullptr);
  EXPECT_EQ(remedy->type(), AppDialogButtonType::primary);
  QTest::mouseClick(remedy->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(routes.front()->isClosed());
}

}  // namespace
}  // namespace app
