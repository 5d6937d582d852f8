#include "app/features/account/auth_dialog.h"

#include <gtest/gtest.h>


#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/legal_documents.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/account/auth_input.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using account::AuthMode;
using common::waitForTask;

class AuthDialogTest : public ::testing::Test {
 protected:
  AuthDialogTest() {
    bench.server.setHandler([this](const HttpRequest& request) {
      const QByteArray path = request.path;
      if (path == "/api/app/auth/register") return HttpReply::json(200, R"({"code":0,"data":{"token":"tok-r"}})");
      if (path == "/api/app/auth/info")
        return HttpReply::json(200, R"({"code":0,"data":{"publicUserId":"u","email":"a@b.cn"}})");
      if (path == "/api/app/auth/send-code") return HttpReply::json(200, R"({"code":0})");
      return HttpReply::json(200, R"({"code":9,"message":"不可用"})");
    });
    waitForTask([](account::AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(controller));
  }
  size_t requestsTo(const QByteArray& path) const {
    size_t n = 0;
    for (const auto& request : bench.server.requests()) n += request.path == path;
    return n;
  }

  AccountTestBench bench;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("prefs.json")};
  Prefs prefs{[this] { return &store; }};
  account::LegalDocumentStore legal{prefs};
  account::AccountController controller{*bench.tokens, std::make_shared<account::AuthClient>(bench.api, *bench.tokens)};
  AuthDialogBody dialog{controller, legal};
};

TEST_F(AuthDialogTest, AgreementGatesSignInAndFollowsTheEmail) {
  EXPECT_EQ(dialog.title(), "登录");
  EXPECT_FALSE(dialog.primaryButton()->isEnabledButton());
  dialog.emailField()->field()->setText("a@b.cn");
  dialog.setAgreementAccepted(true);
  EXPECT_TRUE(dialog.primaryButton()->isEnabledButton());
  dialog.emailField()->field()->setCursorPosition(0);
  EXPECT_TRUE(dialog.agreementAccepted());
  dialog.emailField()->field()->setText("a@b.cm");
  EXPECT_FALSE(dialog.agreementAccepted());

  dialog.setAgreementAccepted(true);
  controller.setError("旧错误");
  dialog.switchTo(AuthMode::reset);
  EXPECT_EQ(dialog.title(), "找回密码");
  EXPECT_FALSE(controller.state().error.has_value());
  EXPECT_FALSE(dialog.agreementAccepted());
  EXPECT_TRUE(dialog.primaryButton()->isEnabledButton());  // no agreement needed to reset
  EXPECT_EQ(dialog.emailField()->text(), "a@b.cm");
}

TEST_F(AuthDialogTest, RegistrationRecordsConsentThenSignsIn) {
  dialog.switchTo(AuthMode::registration);
  dialog.emailField()->field()->setText(" a@b.cn ");
  dialog.codeField()->field()->setText("123456");
  dialog.passwordField()->field()->setText("abcdefg1");
  dialog.confirmField()->field()->setText("abcdefg2");
  dialog.setAgreementAccepted(true);
  waitForTask(dialog.submit());
  EXPECT_EQ(controller.state().error, "两次输入的密码不一致");
  EXPECT_EQ(requestsTo("/api/app/auth/register"), 0u);

  dialog.confirmField()->field()->setText("abcdefg1");
  waitForTask(dialog.submit());
  EXPECT_TRUE(controller.state().loggedIn);
  EXPECT_EQ(waitForTask(bench.tokens->read()), "tok-r");
  EXPECT_TRUE(waitForTask(prefs.getString(account::LegalDocumentStore::confirmationKey("account", "a@b.cn"))).has_value());
}

TEST_F(AuthDialogTest, SendCodeNeedsTheAgreementAndCountsDown) {
  dialog.switchTo(AuthMode::code);
  dialog.emailField()->field()->setText("a@b.cn");
  waitForTask(dialog.sendCode());
  EXPECT_EQ(requestsTo("/api/app/auth/send-code"), 0u);
  EXPECT_EQ(dialog.countdown(), 0);

  dialog.switchTo(AuthMode::reset);
  waitForTask(dialog.sendCode());
  EXPECT_EQ(requestsTo("/api/app/auth/send-code"), 1u);
  EXPECT_EQ(dialog.countdown(), 60);
  EXPECT_EQ(dialog.sendCodeButton()->label(), "重新发送 (60)");
  EXPECT_FALSE(dialog.sendCodeButton()->isEnabledButton());
  waitForTask(dialog.sendCode());  // refused while counting down
  EXPECT_EQ(requestsTo("/api/app/auth/send-code"), 1u);
}

// A refused sign-in and a broken rule both show inside the dialog, and go with the next attempt.
TEST_F(AuthDialogTest, FailuresShowInsideTheDialogUntilTheNextAttempt) {
  EXPECT_TRUE(dialog.errorBanner()->isHidden());
  dialog.emailField()->field()->setText("a@b.cn");
  dialog.passwordField()->field()->setText("secret12");
  dialog.setAgreementAccepted(true);
  waitForTask(dialog.submit());
  EXPECT_FALSE(controller.state().loggedIn);
  EXPECT_FALSE(dialog.errorBanner()->isHidden());
  EXPECT_EQ(dialog.errorBanner()->message(), "不可用") << "the service's own words";

  dialog.emailField()->field()->setText("bad");
  dialog.setAgreementAccepted(true);
  waitForTask(dialog.submit());
  EXPECT_EQ(dialog.errorBanner()->message(), "请输入正确的邮箱地址");
  dialog.switchTo(AuthMode::registration);
  EXPECT_TRUE(dialog.errorBanner()->isHidden()) << "a new mode starts clean";
}

}  // namespace
}  // namespace app
