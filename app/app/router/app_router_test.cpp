// The route table and the navigators, with stand-in pages that record what built them.
#include "app/app/router/app_router.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/app/router/app_routes.h"
#include "app/app/router/pending_page.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/back_bar.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

struct PickerRequest {
  int id = 0;
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    pages.general = [this] { return named("general"); };
    pages.appearance = [this] { return named("appearance"); };
    pages.captureOverlay = [this] { return named("capture"); };
    pages.isColorPickerRequest = [](const std::any& extra) { return extra.type() == typeid(PickerRequest); };
    pages.capturePreservesMainSurface = [this] { return preserves; };
    pages.colorPicker = [this](const std::any& request) {
      pickerGotRequest = request.has_value();
      return named("picker");
    };
    router = std::make_unique<AppRouter>(appRoutes(pages), [this](QWidget* navigator) {
      shellFrames++;
      return navigator;
    });
    router->view()->resize(480, 780);
    router->view()->show();
  }
  QWidget* named(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
  }
  QString top() const { return router->currentContext() ? router->currentContext()->objectName() : QString(); }

  AppRoutePages pages;
  bool preserves = false;
  bool pickerGotRequest = false;
  int shellFrames = 0;
  std::unique_ptr<AppRouter> router;
};

TEST_F(RouterTest, StartsAtTheMenuAndFollowsRedirects) {
  EXPECT_EQ(router->currentPath(), "/");
  EXPECT_NE(qobject_cast<PendingPage*>(router->currentContext()), nullptr);
  EXPECT_EQ(router->resolve("/settings/theme"), QString("/settings/appearance"));
  EXPECT_EQ(router->resolve("/settings/capture"), QString("/settings/general"));
  EXPECT_EQ(router->resolve("/nowhere"), std::nullopt);
  ASSERT_TRUE(router->go("/settings/theme"));
  EXPECT_EQ(router->currentPath(), "/settings/appearance");
  EXPECT_EQ(top(), "appearance");
  ASSERT_TRUE(router->go("/settings/capture"));
  EXPECT_EQ(top(), "general");
  EXPECT_FALSE(router->go("/nowhere"));
  EXPECT_EQ(top(), "general");
  EXPECT_FALSE(router->canPop());
  for (const char* path : {"/settings/shortcuts", "/settings/engines", "/settings/ai", "/settings/capabilities",
                           "/account", "/about"}) {
    EXPECT_TRUE(router->go(path)) << path;
    EXPECT_EQ(router->currentPath(), path);
  }
}

TEST_F(RouterTest, PushAndPopKeepTheShellAndItsPages) {
  ASSERT_TRUE(router->push("/settings/general"));
  EXPECT_TRUE(router->canPop());
  QWidget* general = router->currentContext();
  ASSERT_TRUE(router->push("/capture-overlay"));
  EXPECT_EQ(top(), "capture");
  // A plain root page hides the shell below it.
  EXPECT_FALSE(general->isVisibleTo(router->view()));
  router->pop();
  EXPECT_EQ(router->currentPath(), "/settings/general");
  EXPECT_EQ(router->currentContext(), general);
  EXPECT_TRUE(general->isVisibleTo(router->view()));
  router->pop();
  EXPECT_EQ(router->currentPath(), "/");
  EXPECT_FALSE(router->canPop());
  router->pop();  // nothing to pop
  EXPECT_EQ(router->currentPath(), "/");
  EXPECT_EQ(shellFrames, 1);
}

TEST_F(RouterTest, ColorPickerPageKindFollowsTheRequestAndTheCaptureState) {
  EXPECT_EQ(colorPickerPageKind(false, false), RoutePageKind::plain);
  EXPECT_EQ(colorPickerPageKind(true, false), RoutePageKind::overlay);
  EXPECT_EQ(colorPickerPageKind(false, true), RoutePageKind::overlay);

  QWidget* menu = router->currentContext();
  // An unrelated extra counts as no request: a plain page that hides the menu.
  ASSERT_TRUE(router->push("/color-picker-overlay", std::any(QString("unrelated"))));
  EXPECT_FALSE(pickerGotRequest);
  EXPECT_FALSE(menu->isVisibleTo(router->view()));
  router->pop();
  // A request gives an overlay page: the menu stays painted beneath it.
  ASSERT_TRUE(router->push("/color-picker-overlay", std::any(PickerRequest{3})));
  EXPECT_TRUE(pickerGotRequest);
  EXPECT_TRUE(menu->isVisibleTo(router->view()));
  QWidget* overlay = router->currentContext();
  QPointer<QWidget> leaving(overlay);
  router->pop();
  // The exit transition keeps the page on screen, unchanged, for 300 ms.
  EXPECT_TRUE(leaving);
  EXPECT_TRUE(QTest::qWaitFor([&] { return leaving.isNull(); }, 2000));
  preserves = true;
  ASSERT_TRUE(router->push("/color-picker-overlay"));
  EXPECT_TRUE(menu->isVisibleTo(router->view()));
}

// The overlay transitions show the page unchanged: on screen from the push, and while it leaves the
// pointer and the keyboard already belong to the page below.
TEST_F(RouterTest, AnOverlayPageEntersAtOnceAndLeavesWithoutTakingInput) {
  QWidget* menu = router->currentContext();
  ASSERT_TRUE(router->push("/color-picker-overlay", std::any(PickerRequest{1})));
  QPointer<QWidget> picker(router->currentContext());
  EXPECT_TRUE(picker->isVisible()) << "the first frame is not held back by the enter transition";
  EXPECT_EQ(router->view()->childAt(20, 20), picker.data());
  QTest::qWait(AppRouter::kOverlayTransitionMs + 50);  // the whole enter transition, so the exit takes its full time
  picker->setFocusPolicy(Qt::StrongFocus);
  picker->setFocus();
  menu->setFocusPolicy(Qt::StrongFocus);
  router->pop();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_NE(router->view()->childAt(20, 20), picker.data()) << "clicks reach the page below";
  EXPECT_FALSE(picker->hasFocus());
  QTest::qWait(AppRouter::kOverlayTransitionMs / 2);  // half the exit transition
  EXPECT_TRUE(picker) << "still leaving";
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }, 2000));

  // Closed while still entering: it turns back from there instead of waiting the whole 300 ms.
  ASSERT_TRUE(router->push("/color-picker-overlay", std::any(PickerRequest{2})));
  QPointer<QWidget> quick(router->currentContext());
  QElapsedTimer leaving;
  leaving.start();
  router->pop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quick.isNull(); }, 2000));
  EXPECT_LT(leaving.elapsed(), AppRouter::kOverlayTransitionMs);
}

// The pages that are not built yet are settings pages too: a back bar, and the back keys and the
// mouse's back button return to the menu.
// A dialog open over the settings would sit above a full-surface page and take its keys and clicks:
// the page pushed over it puts it aside until the page goes.
TEST_F(RouterTest, AFullSurfacePagePutsTheOpenDialogAsideUntilItGoes) {
  ASSERT_TRUE(router->go("/settings/appearance"));
  AppModalRoute* dialog = AppModalRoute::open(router->currentContext(), new QLineEdit);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  ASSERT_TRUE(router->push("/color-picker-overlay"));
  EXPECT_FALSE(dialog->isVisible());
  QWidget* picker = router->currentContext();
  QTest::keyClick(picker, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isClosed()) << "the keys are the page's";
  router->pop();
  EXPECT_TRUE(dialog->isVisible());
  // A dialog closed meanwhile stays closed.
  ASSERT_TRUE(router->push("/color-picker-overlay"));
  dialog->close();
  router->pop();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RouterTest, PlaceholderPagesGoBackToTheMenu) {
  auto* environment = new ViewEnvironment(router->view());
  environment->setNavigator([this](const QString& path) { router->go(path); });
  struct Back {
    const char* how;
    std::function<void(QWidget*)> send;
  };
  const std::vector<Back> ways{
      {"Escape", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Escape); }},
      {"Backspace", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Backspace); }},
      {"Alt+Left", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); }},
      // With nothing in focus the key goes to the window.
      {"Escape to the window", [this](QWidget*) { QTest::keyClick(router->view()->window(), Qt::Key_Escape); }},
      {"mouse back button", [](QWidget* page) { QTest::mouseClick(page, Qt::BackButton); }},
      {"back button", [](QWidget* page) { QTest::mouseClick(static_cast<PendingPage*>(page)->backBar()->backButton(), Qt::LeftButton); }},
  };
  for (const char* path : {"/settings/engines", "/settings/ai", "/settings/capabilities", "/account", "/about"}) {
    for (const Back& way : ways) {
      SCOPED_TRACE(std::string(path) + " by " + way.how);
      ASSERT_TRUE(router->go(path));
      QApplication::processEvents();
      auto* page = qobject_cast<PendingPage*>(router->currentContext());
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(page->backBar()->isVisible());
      EXPECT_FALSE(page->title().isEmpty());
      way.send(page);
      QApplication::processEvents();
      EXPECT_EQ(router->currentPath(), "/");
    }
  }
  // A key a control takes for itself stays with it.
  ASSERT_TRUE(router->go("/about"));
  QApplication::processEvents();
  auto* field = new QLineEdit(router->currentContext());
  field->show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(router->currentPath(), "/about");
}

// A page that cannot run names what is missing and what to do; its button fixes it and the
// route opens its real page in place.
TEST(PendingPageTest, SaysWhatIsMissingAndItsActionOpensTheRealPage) {
  bool ready = false;
  AppRouter* shown = nullptr;
  AppRoutePages pages;
  pages.engines = [&]() -> QWidget* {
    if (ready) {
      auto* page = new QWidget;
      page->setObjectName("engines");
      return page;
    }
    return new PendingPage("本地模型", PageUnavailableReason{"模型文件夹不可用", "请选择一个用于保存模型的文件夹。", "选择模型文件夹",
                                                       [&](QWidget* page) {
                                                         ready = true;
                                                         EXPECT_TRUE(reopenInPlace(*shown, page, "/settings/engines"));
                                                       }});
  };
  AppRouter router(appRoutes(pages), [](QWidget* navigator) { return navigator; });
  shown = &router;
  router.view()->resize(480, 780);
  router.view()->show();
  ASSERT_TRUE(router.go("/about"));
  auto* notBuilt = qobject_cast<PendingPage*>(router.currentContext());
  ASSERT_NE(notBuilt, nullptr);
  EXPECT_EQ(notBuilt->headline(), PendingPage::kNotBuilt) << "a screen not in this build says so";
  EXPECT_EQ(notBuilt->actionButton(), nullptr);

  ASSERT_TRUE(router.push("/settings/engines"));
  QApplication::processEvents();
  auto* page = qobject_cast<PendingPage*>(router.currentContext());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->headline(), "模型文件夹不可用");
  EXPECT_EQ(page->remedy(), "请选择一个用于保存模型的文件夹。");
  ASSERT_NE(page->actionButton(), nullptr);
  EXPECT_TRUE(page->actionButton()->isVisible());
  QWidget* button = page->actionButton()->primaryButton();
  ASSERT_NE(button, nullptr) << "the action is the page's primary button";
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return router.currentContext() && router.currentContext()->objectName() == "engines"; }));
  EXPECT_EQ(router.currentPath(), "/settings/engines");
  router.pop();
  EXPECT_EQ(router.currentPath(), "/about") << "the real page took the pending one's place in the history";
  EXPECT_FALSE(reopenInPlace(router, page, "/settings/engines")) << "a page no longer on top is not replaced";
}

}  // namespace
}  // namespace app
