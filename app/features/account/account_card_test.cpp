#include "app/features/account/account_card.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMouseEvent>
#include <QTest>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/legal_documents.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/account/account_avatar.h"
#include "app/features/account/account_page.h"
#include "app/features/account/auth_dialog.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/features/settings/page_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::waitForTask;

QByteArray pngOf(QColor colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A signed-in account whose profile names an avatar address on the loopback server.
class AccountCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.server.setHandler([this](const HttpRequest& request) {
      const QByteArray path = request.path;
      if (path == "/api/app/auth/info") {
        return HttpReply::json(
            200, QByteArray(R"({"code":0,"data":{"publicUserId":"u-1","email":"ann@b.cn","userName":"ann","avatar":")") +
                     avatarAddress.toUtf8() + R"("}})");
      }
      if (path == "/avatar.png") {
        HttpReply reply;
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body = avatarBytes;
        return reply;
      }
      return HttpReply::json(404, "");
    });
  }
  std::unique_ptr<account::AccountController> signedIn() {
    waitForTask(bench.tokens->write("tok"));
    auto controller = std::make_unique<account::AccountController>(
        *bench.tokens, std::make_shared<account::AuthClient>(bench.api, *bench.tokens));
    waitForTask([](account::AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(*controller));
    return controller;
  }
  template <class Condition>
  static bool waitFor(Condition condition) {
    return QTest::qWaitFor(condition, 5000);
  }

  AccountTestBench bench;
  QString avatarAddress = bench.server.baseUrl() + "/avatar.png";
  QByteArray avatarBytes = pngOf(QColor(10, 200, 30));
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("prefs.json")};
  Prefs prefs{[this] { return &store; }};
  account::LegalDocumentStore legal{prefs};
};

TEST_F(AccountCardTest, SignedInShowsTheAvatarPictureAndTheSceneOfTheLook) {
  auto controller = signedIn();
  ASSERT_TRUE(controller->state().loggedIn);
  int picks = 0;
  auto* card = new AccountCard(*controller, legal, [&picks]() -> QCoro::Task<std::optional<QString>> {
    ++picks;
    co_return std::nullopt;
  });
  testing::PageWindow window(card, {480, 300}, false);
  ASSERT_TRUE(waitFor([&] { return card->avatar()->showsPicture(); })) << "the avatar picture was not loaded";
  EXPECT_EQ(card->sceneAsset(), "assets/themes/deep_space_blue/account/gazelle_normal_light.webp");
  const QImage shot = card->grab().toImage();
  const QPoint middle = card->avatar()->geometry().center() + card->avatar()->parentWidget()->pos();
  EXPECT_EQ(QColor(shot.pixel(middle)), QColor(10, 200, 30));

  // A tap on the avatar opens the picker; during an upload it does nothing.
  QTest::mouseClick(card->avatar(), Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return picks == 1; }));
  card->avatar()->setBusy(true);
  QTest::mouseClick(card->avatar(), Qt::LeftButton);
  QTest::qWait(100);  // a second pick would have been asked for by now
  EXPECT_EQ(picks, 1);
}

TEST_F(AccountCardTest, AnAddressThatGivesNoPictureLeavesTheInitial) {
  const struct {
    const char* name;
    QString address;
    QByteArray bytes;
  } rows[] = {
      {"not an image", bench.server.baseUrl() + "/avatar.png", "not a picture"},
      {"missing", bench.server.baseUrl() + "/gone.png", {}},
      {"no web address", "file:///etc/passwd", {}},
  };
  for (const auto& row : rows) {
    avatarAddress = row.address;
    avatarBytes = row.bytes;
    auto controller = signedIn();
    auto* card = new AccountCard(*controller, legal);
    testing::PageWindow window(card, {480, 300}, true);
    QTest::qWait(600);  // a loopback fetch has ended by then: no picture may follow
    EXPECT_FALSE(card->avatar()->showsPicture()) << row.name;
    EXPECT_EQ(card->sceneAsset(), "assets/themes/deep_space_blue/account/gazelle_normal_dark.webp");
  }
}

TEST_F(AccountCardTest, SignedOutShowsTheGuestScene) {
  waitForTask(bench.tokens->clear());
  account::AccountController controller(*bench.tokens, std::make_shared<account::AuthClient>(bench.api, *bench.tokens));
  waitForTask([](account::AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(controller));
  auto* card = new AccountCard(controller, legal);
  testing::PageWindow window(card, {480, 300}, false);
  EXPECT_EQ(card->sceneAsset(), "assets/themes/deep_space_blue/account/gazelle_guest_light.webp");
  EXPECT_FALSE(card->avatar()->showsPicture());
}

// Signed out the account page offers the sign-in, not a sign-out that cannot be pressed.
TEST_F(AccountCardTest, SignedOutTheAccountPageOpensTheSignIn) {
  waitForTask(bench.tokens->clear());
  account::AccountController controller(*bench.tokens, std::make_shared<account::AuthClient>(bench.api, *bench.tokens));
  waitForTask([](account::AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(controller));
  auto* page = new AccountPage(controller, legal, [] {});
  testing::PageWindow window(page, {480, 600}, false);
  SettingsActionButton* signIn = nullptr;
  for (SettingsActionButton* button : page->findChildren<SettingsActionButton*>()) {
    EXPECT_NE(button->params().label, QStringLiteral("退出")) << "no sign-out while signed out";
    if (button->params().label == QStringLiteral("登录 / 注册")) signIn = button;
  }
  ASSERT_NE(signIn, nullptr);
  EXPECT_TRUE(signIn->isEnabledButton());
  testing::click(signIn);
  const auto dialogs = [] {
    int count = 0;
    for (QWidget* w : QApplication::allWidgets()) count += qobject_cast<AuthDialogBody*>(w) != nullptr;
    return count;
  };
  EXPECT_TRUE(waitFor([&] { return dialogs() == 1; })) << "the sign-in dialog did not open";
}

}  // namespace
}  // namespace app
