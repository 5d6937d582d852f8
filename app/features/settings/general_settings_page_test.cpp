#include "app/features/settings/general_settings_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>

#include "app/features/settings/page_test_support.h"
#include "app/features/settings/settings_page_factory.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/text_block.h"

namespace app {
namespace {

using testing::PageWindow;

// A folder picker that answers from a queue, and a history root switch that records its calls.
struct Services {
  GeneralSettingsServices make() {
    return {[this]() -> QCoro::Task<std::optional<QString>> {
              ++picks;
              if (holdPick) co_await holdPick->future();
              co_return picked;
            },
            [this](QString folder) -> QCoro::Task<QString> {
              moved.push_back(folder);
              if (moveFails) throw std::runtime_error("history refused the folder");
              co_return folder;
            }};
  }
  std::optional<QString> picked;
  std::unique_ptr<QPromise<void>> holdPick;
  bool moveFails = false;
  int picks = 0;
  std::vector<QString> moved;
};

class GeneralPageTest : public ::testing::Test {
 protected:
  void open(bool dark = false) {
    page = new GeneralSettingsPage(fixture.controller, services.make());
    window = std::make_unique<PageWindow>(page, QSize{560, 520}, dark);
  }
  // Presses "更改" and waits until the change has ended.
  void change() {
    testing::click(page->changeButton());
    (void)QTest::qWaitFor([&] { return !page->isChangingLocation(); }, 3000);
    PageWindow::settle();
  }
  QString subtitle() const { return page->locationRow()->subtitleText()->text(); }

  testing::ControllerFixture fixture;
  Services services;
  GeneralSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
  QTemporaryDir folder;
};

TEST_F(GeneralPageTest, DefaultLocationThenAChosenFolderIsStoredBeforeTheHistoryMoves) {
  open();
  EXPECT_EQ(subtitle(), "应用数据/Tolvane/history/assets");
  services.picked = folder.path();
  change();
  EXPECT_EQ(subtitle(), QDir(folder.path()).absolutePath());
  EXPECT_EQ(fixture.store.getString("history.rootPath"), QDir(folder.path()).absolutePath());
  ASSERT_EQ(services.moved.size(), 1u);
  EXPECT_EQ(services.moved[0], QDir(folder.path()).absolutePath());
  EXPECT_EQ(window->notice(), "历史记录位置已更新");
  EXPECT_EQ(window->tone(), AppFeedbackTone::success);
}

TEST_F(GeneralPageTest, ARefusedFolderMovesNothingAndKeepsTheLocation) {
  open();
  const QString readOnly = folder.filePath("locked");
  QDir().mkpath(readOnly);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  struct CaseRow {
    QString path;
    const char* failure;
  };
  const std::vector<CaseRow> cases{{folder.filePath("missing"), "missing"}, {readOnly, "notWritable"}};
  for (const CaseRow& c : cases) {
    if (c.path == readOnly && QFileInfo(readOnly).isWritable()) continue;  // running as root
    services.picked = c.path;
    change();
    EXPECT_TRUE(window->notice().startsWith("历史记录位置不可用：DirectoryValidationException(DirectoryValidationFailure."))
        << window->notice().toStdString();
    EXPECT_TRUE(window->notice().contains(c.failure)) << window->notice().toStdString();
    EXPECT_EQ(window->tone(), AppFeedbackTone::error);
    EXPECT_TRUE(services.moved.empty());
    EXPECT_EQ(subtitle(), "应用数据/Tolvane/history/assets");
    EXPECT_FALSE(fixture.store.getString("history.rootPath").has_value());
  }
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(GeneralPageTest, AFailedMoveIsReportedAfterTheFolderWasStored) {
  open();
  services.picked = folder.path();
  services.moveFails = true;
  change();
  EXPECT_EQ(window->notice(), "历史记录位置不可用：history refused the folder");
  EXPECT_FALSE(page->isChangingLocation());
}

TEST_F(GeneralPageTest, ChangeIsDisabledWhileAChangeRunsAndCancelShowsNothing) {
  open();
  services.holdPick = std::make_unique<QPromise<void>>();
  services.holdPick->start();
  testing::click(page->changeButton());
  PageWindow::settle();
  EXPECT_TRUE(page->isChangingLocation());
  EXPECT_FALSE(page->changeButton()->isEnabledButton());
  testing::click(page->changeButton());  // a second press while the picker is open
  EXPECT_EQ(services.picks, 1);
  services.holdPick->finish();
  (void)QTest::qWaitFor([&] { return !page->isChangingLocation(); }, 3000);
  EXPECT_FALSE(page->isChangingLocation());
  EXPECT_TRUE(page->changeButton()->isEnabledButton());
  EXPECT_EQ(window->notice(), "");  // cancelled picker
}

TEST_F(GeneralPageTest, SwitchesGoThroughTheControllerAndTrayFailuresAreShown) {
  open();
  testing::click(page->saveHistorySwitch());
  (void)QTest::qWaitFor([&] { return !fixture.controller.state().saveHistory; }, 3000);
  EXPECT_FALSE(fixture.controller.state().saveHistory);
  EXPECT_FALSE(page->saveHistorySwitch()->value());

  fixture.failing.insert("setTrayIconVisible");
  testing::click(page->trayIconSwitch());
  (void)QTest::qWaitFor([&] { return !window->notice().isEmpty(); }, 3000);
  EXPECT_EQ(window->notice(), "托盘图标设置失败：HOST_FAILED: refused");
  EXPECT_TRUE(page->trayIconSwitch()->value());

  fixture.failing.insert("setStartupEnabled");
  testing::click(page->startupSwitch());
  PageWindow::settle();
  EXPECT_FALSE(page->startupSwitch()->value());
  EXPECT_EQ(window->notice(), "托盘图标设置失败：HOST_FAILED: refused");  // no new notice
  fixture.failing.clear();
  testing::click(page->startupSwitch());
  (void)QTest::qWaitFor([&] { return page->startupSwitch()->value(); }, 3000);
  EXPECT_TRUE(page->startupSwitch()->value());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(SettingsPageFactoryTest, ThePickersAnswerThroughTheFileSelector) {
  testing::testApp();
  QWidget view;
  platform::FileSelector selector(&view);
  std::vector<platform::FileDialogRequest> asked;
  QStringList answer{"/chosen"};
  selector.setAnswererForTesting([&](const platform::FileDialogRequest& r) {
    asked.push_back(r);
    return answer;
  });
  EXPECT_EQ(common::waitForTask(folderPicker(&selector)()), "/chosen");
  EXPECT_EQ(asked.back().kind, platform::FileDialogKind::ChooseFolder);
  answer.clear();
  EXPECT_EQ(common::waitForTask(bubbleImagePicker(&selector)()), std::nullopt);
  ASSERT_EQ(asked.back().filters.size(), 1);
  EXPECT_EQ(asked.back().filters[0].label, "图片");
  EXPECT_EQ(asked.back().filters[0].extensions, (QStringList{"jpg", "jpeg", "png", "webp", "bmp"}));
  EXPECT_EQ(asked.back().acceptLabel, "选择图片");
  EXPECT_TRUE(asked.back().title.isEmpty());
  EXPECT_EQ(common::waitForTask(folderPicker(nullptr)()), std::nullopt);
}

}  // namespace
}  // namespace app
