// The history tab of a group window: its page on the main window's line, the header action it
// publishes, and the main window's searches and change notices.
#include "app/core/foundation/storage/app_errors.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/features/history/history_window_page.h"
#include "app/tool_group_window_page/tool_group_window_page.h"

namespace app {

using common::Json;

namespace {

// The "delete sweep" glyph: a bin with three lines swept beside it.
const QByteArray kDeleteSweepSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='black' d='M15 16h4v2h-4zm0-8h7v2h-7zm0 "
    "4h6v2h-6zM3 18c0 1.1.9 2 2 2h6c1.1 0 2-.9 2-2V8H3v10zM14 5h-3l-1-1H6L5 5H2v2h12z'/></svg>";

ToolWindowActionModel headerModelFor(const HistoryHeaderAction& action) {
  static const AppIcon icon = AppIcon::fromSvg(kDeleteSweepSvg);
  ToolWindowActionItem item;
  item.id = action.id;
  item.icon = icon;
  item.iconName = QStringLiteral("delete_sweep");
  item.label = action.label;
  item.onPressed = action.run;
  item.enabled = action.enabled && action.run;
  item.motion = AppIconMotion::pop;
  return {{std::move(item)}};
}

}  // namespace

QWidget* ToolGroupWindowPage::mountHistoryPage(const ToolTabRef& tab, QWidget* parent) {
  // The page's messages go out as this window's own, with the envelope of every other call.
  MainWindowMessageSender send = [this](QString, MessageName method, QString, Json payload) {
    return invokeMain(method, std::move(payload));
  };
  HistoryWindowPage* page = HistoryWindowPage::mount(std::move(send), parent);
  connect(page, &HistoryWindowPage::headerActionChanged, page, [page](const HistoryHeaderAction& action) {
    ToolWindowTabActionScope::publish(page, headerModelFor(action));
  });
  historyPages_.insert(tab.id, page);
  return page;
}

QCoro::Task<Json> ToolGroupWindowPage::searchHistory(Json query) {
  const auto alive = alive_;
  co_await waitForRenderedFrame();
  if (!*alive) throw StateError(QStringLiteral("原生历史记录页尚未就绪"));
  const QPointer<HistoryWindowPage> page = historyPages_.value(ToolTabRef::primary(DesktopWindowKind::history).id);
  if (!page) throw StateError(QStringLiteral("原生历史记录页尚未就绪"));
  const HistoryQueryResult result = co_await page->search(HistoryQuery::fromJson(query));
  co_return result.toJson();
}

void ToolGroupWindowPage::refreshHistoryPages() {
  for (const QPointer<HistoryWindowPage>& page : std::as_const(historyPages_)) {
    if (page) start(page->refresh(), "history refresh");
  }
}

}  // namespace app
