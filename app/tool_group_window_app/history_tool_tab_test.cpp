// The history tab in a group window's page, offscreen: the main window's searches and change
// notices reach its mounted page only, and the page's header action shows in the window's header.
#include "app/tool_group_window_app/history_tool_tab.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/history/history_record.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "app/core/history/history_record_messages.h"
#include "common/wait_for_task.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;
using Kind = DesktopWindowKind;

// A window whose tabs are OCR and history, OCR active; the main window answers history queries
// with one record and counts them.
class HistoryTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    const ToolWindowGroup group =
        ToolWindowGroup::single("group-h", ToolTabRef::primary(Kind::ocr), QRectF(0, 0, 1180, 720), "DP-1", false)
            .appendTab(ToolTabRef::primary(Kind::history))
            .copyWith({.activeTabId = QString("ocr:default")});
    // The tab is wired as the group window's engine wires it: its pages' calls go out in the
    // envelope of the window's active tab, and it waits for the page's frames.
    HistoryToolTab::Links links;
    links.send = [this, group](QString, MessageName method, QString, Json payload) {
      return invokeMain((page_ ? page_->group() : group).activeTab().kind, method.toQString(), std::move(payload));
    };
    links.waitForFrame = [this] { return page_->waitForRenderedFrame(); };
    history_ = std::make_unique<HistoryToolTab>(std::move(links));
    sessions_.install(Kind::history, history_->makeSession());

    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.invokeMain = [this](Kind kind, MessageName method, Json payload) { return invokeMain(kind, method.toQString(), std::move(payload)); };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    d.tabPages[Kind::history] = [this](const ToolTabRef& tab, QWidget* parent) { return history_->makePage(tab, parent); };
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
    page_->resize(1180, 720);
    window_->show();
  }

  QCoro::Task<Json> invokeMain(Kind kind, QString method, Json payload) {
    sent_.push_back({method, payload});
    kinds_.push_back(kind);
    if (method != QLatin1String("history.query")) co_return Json::object();
    HistoryRecord record;
    record.id = QStringLiteral("record-1");
    record.kind = HistoryRecordKind::capture;
    record.title = QStringLiteral("未命名截图");
    record.lifecycleState = QStringLiteral("active");
    co_return Json{{"records", Json::array({historyJson(record)})}, {"total", 1}};
  }
  Json call(const char* method, Json payload = Json::object()) {
    const ToolWindowMessage message = codec_.message(Kind::history, MessageName{method}, std::move(payload));
    return common::waitForTask(page_->handleMainMessage(message.method, ToolWindowMessageCodec::encode(message)));
  }
  std::vector<Json> sentOf(const char* method) const {
    std::vector<Json> payloads;
    for (const auto& [name, payload] : sent_)
      if (name == QLatin1String(method)) payloads.push_back(payload);
    return payloads;
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<platform::WindowManager> windowManager_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  std::unique_ptr<HistoryToolTab> history_;
  ToolSessions sessions_;
  ToolGroupWindowPage* page_ = nullptr;
  ToolWindowMessageCodec codec_;
  std::vector<std::pair<QString, Json>> sent_;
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
  EXPECT_EQ(sentOf("history.query").back()["text"], "invoice");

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
