// The page's own operations, offscreen: merged bounds reports, the choice of display, tab
// operations and the messages they send.
#include "app/tool_group_window_page/tool_group_window_page.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/core/history/history_record.h"
#include "app/core/storage/app_errors.h"
#include "app/core/theme/theme_payloads.h"
#include "app/core/tool_windows/tool_window_message.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;
using Kind = DesktopWindowKind;

struct Sent {
  QString method;
  Json payload;
};

class ToolGroupWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 400);
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    ToolWindowGroup group = ToolWindowGroup::single("group-1", ToolTabRef::primary(Kind::ocr), QRectF(100, 100, 600, 400), "DP-1", false)
                                .appendTab(ToolTabRef::primary(Kind::translation));
    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.displays = [] { return QList<platform::Display>{{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}}; };
    d.primaryDisplay = [] { return platform::Display{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}; };
    d.invokeMain = [this](Kind, QString method, Json payload) -> QCoro::Task<Json> { return send(method, payload); };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
    page_->resize(600, 400);
  }

  QCoro::Task<Json> send(QString method, Json payload) {
    sent_.push_back({method, payload});
    if (holdReplies_) co_await release_.wait();
    co_return Json();
  }
  std::vector<Sent> sentOf(const char* method) const {
    std::vector<Sent> matching;
    for (const Sent& s : sent_)
      if (s.method == QLatin1String(method)) matching.push_back(s);
    return matching;
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<platform::WindowManager> windowManager_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  ToolSessions sessions_;
  ToolGroupWindowPage* page_ = nullptr;
  std::vector<Sent> sent_;
  bool holdReplies_ = false;
  common::AsyncEvent release_;
};

TEST_F(ToolGroupWindowPageTest, TenMovesDuringOneReportGiveOneFurtherReport) {
  holdReplies_ = true;
  page_->queueReportBounds();
  ASSERT_EQ(sentOf("toolWindow.groupBoundsChanged").size(), 1u);
  for (int i = 0; i < 10; ++i) page_->queueReportBounds(i == 4, false);
  settle();
  EXPECT_EQ(sentOf("toolWindow.groupBoundsChanged").size(), 1u) << "one report at a time";
  holdReplies_ = false;
  release_.set();
  settle();
  const auto reports = sentOf("toolWindow.groupBoundsChanged");
  ASSERT_EQ(reports.size(), 2u);
  const Json& payload = reports[1].payload;
  EXPECT_EQ(payload["groupId"], "group-1");
  EXPECT_EQ(payload["displayId"], "DP-1");
  EXPECT_EQ(payload["residentMode"], false);
  EXPECT_EQ(payload["expandedBounds"], payload["bounds"]);
}

TEST_F(ToolGroupWindowPageTest, DisplaysArePreferredByIdThenByCentreThenByDistance) {
  const platform::Display left{"L", QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800), 1.0, true};
  const platform::Display right{"R", QRect(2000, 0, 1000, 800), QRect(2000, 0, 1000, 800), 1.0, false};
  const platform::Display primary{"P", QRect(0, 0, 10, 10), QRect(0, 0, 10, 10), 1.0, true};
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(0, 0, 100, 100), {}, primary).id, "P");
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(0, 0, 100, 100), {left, right}, primary, "R").id, "R");
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(2100, 100, 100, 100), {left, right}, primary, "gone").id, "R");
  // The centre (1500, 50) lies 500 from each: the first listed wins.
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(1450, 0, 100, 100), {left, right}, primary).id, "L");
  // Right and bottom edges are outside: (1000, 50) belongs to no display and is nearest to the left one.
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(950, 0, 100, 100), {right, left}, primary).id, "L");
}

TEST_F(ToolGroupWindowPageTest, TabOperationsChangeTheRecordAndTellTheMainWindow) {
  common::waitForTask(page_->activate("translation:default"));
  EXPECT_TRUE(sentOf("toolWindow.groupActivateRequested").empty()) << "already active";
  common::waitForTask(page_->activate("ocr:default"));
  ASSERT_EQ(sentOf("toolWindow.groupActivateRequested").size(), 1u);
  EXPECT_EQ(page_->group().activeTabId(), "ocr:default");
  EXPECT_EQ(page_->activeTabPage()->objectName(), "tool-group-page-ocr:default");

  const std::int64_t revision = page_->group().revision();
  for (const std::vector<QString>& bad : std::vector<std::vector<QString>>{
           {"ocr:default"}, {"ocr:default", "ocr:default"}, {"ocr:default", "translation:default", "history:default"},
           {"ocr:default", "translation:default"}}) {
    common::waitForTask(page_->reorderTabs(bad));
  }
  EXPECT_TRUE(sentOf("toolWindow.groupTabsReordered").empty());
  common::waitForTask(page_->reorderTabs({"translation:default", "ocr:default"}));
  ASSERT_EQ(sentOf("toolWindow.groupTabsReordered").size(), 1u);
  EXPECT_EQ(sentOf("toolWindow.groupTabsReordered")[0].payload["tabIds"], (Json{"translation:default", "ocr:default"}));
  EXPECT_EQ(page_->group().revision(), revision + 1);
}

TEST_F(ToolGroupWindowPageTest, TwoQuickPinPressesMakeOneToggle) {
  holdReplies_ = true;
  auto first = page_->togglePin();
  auto second = page_->togglePin();
  holdReplies_ = false;
  release_.set();
  common::waitForTask(std::move(first));
  common::waitForTask(std::move(second));
  const auto changes = sentOf("toolWindow.pinChanged");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].payload["pinned"], true);
  EXPECT_TRUE(windowManager_->isAlwaysOnTop());
  EXPECT_TRUE(page_->group().pinned());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A window whose tabs are OCR and history, OCR active; the main window answers history queries
// with one record and counts them.
class HistoryTabTest : public ToolGroupWindowPageTest {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    ToolWindowGroup group = ToolWindowGroup::single("group-h", ToolTabRef::primary(Kind::ocr), QRectF(0, 0, 1180, 720), "DP-1", false)
                                .appendTab(ToolTabRef::primary(Kind::history))
                                .copyWith({.activeTabId = QString("ocr:default")});
    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.invokeMain = [this](Kind kind, QString method, Json payload) -> QCoro::Task<Json> {
      sent_.push_back({method, payload});
      kinds_.push_back(kind);
      if (method != QLatin1String("history.query")) co_return Json::object();
      HistoryRecord record;
      record.id = QStringLiteral("record-1");
      record.kind = HistoryRecordKind::capture;
      record.title = QStringLiteral("未命名截图");
      record.lifecycleState = QStringLiteral("active");
      co_return Json{{"records", Json::array({record.toJson()})}, {"total", 1}};
    };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
    page_->resize(1180, 720);
    window_->show();
  }
  Json call(const char* method, Json payload = Json::object()) {
    const ToolWindowMessage message = codec_.message(Kind::history, QString::fromUtf8(method), std::move(payload));
    return common::waitForTask(page_->handleMainMessage(message.method, ToolWindowMessageCodec::encode(message)));
  }

  ToolWindowMessageCodec codec_;
  std::vector<Kind> kinds_;
};

TEST_F(HistoryTabTest, SearchesAndChangesReachTheMountedPageOnly) {
  EXPECT_THROW(call("history.searchRequested", {{"mode", "keyword"}, {"text", "invoice"}}), StateError)
      << "the history page is not built while the OCR tab shows";
  call("history.changed");
  EXPECT_TRUE(sentOf("history.query").empty());

  common::waitForTask(page_->activate("history:default"));
  settle();
  ASSERT_EQ(sentOf("history.query").size(), 1u) << "the page runs its first query";
  EXPECT_EQ(kinds_.back(), Kind::history) << "its messages go out as the history tab's";

  const Json result = call("history.searchRequested", {{"mode", "keyword"}, {"text", "invoice"}, {"pageSize", 60}});
  ASSERT_EQ(result["records"].size(), 1u);
  EXPECT_EQ(result["records"][0]["id"], "record-1");
  EXPECT_EQ(sentOf("history.query").back().payload["text"], "invoice");

  call("history.changed");
  settle();
  EXPECT_EQ(sentOf("history.query").size(), 3u) << "a change re-runs the current query";
}

TEST_F(HistoryTabTest, TheHeaderShowsThePagesClearAllAction) {
  common::waitForTask(page_->activate("history:default"));
  settle();
  const ToolWindowActionModel* model = page_->actionRegistry().modelFor("history:default");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->items.size(), 1u);
  const ToolWindowActionItem& item = model->items[0];
  EXPECT_EQ(item.id, "history-clear-all");
  EXPECT_EQ(item.label, QString::fromUtf8("清空全部历史记录"));
  EXPECT_TRUE(item.enabled) << "records are loaded";
  EXPECT_EQ(item.motion, AppIconMotion::pop);
  EXPECT_FALSE(item.icon.isNull());
}

}  // namespace
}  // namespace app
