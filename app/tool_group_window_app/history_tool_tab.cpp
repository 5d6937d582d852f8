#include "app/tool_group_window_app/history_tool_tab.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/tool_windows/groups/tool_window_group.h"
#include "app/features/history/history_window_page.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/core/history/history_messages.h"
#include "common/detached_task.h"

namespace app {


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

// The history kind's session: the tab's pages hold all there is, so its snapshot is empty and
// restoring or transferring to it does nothing.
class HistoryToolSession : public ToolSession {
 public:
  explicit HistoryToolSession(HistoryToolTab& tab) : tab_(tab) {}
  ToolSessionSnapshot exportSession() const override { return {}; }
  void restoreSession(const ToolSessionSnapshot&) override {}
  QCoro::Task<void> acceptTransfer(ToolTransfer) override { co_return; }
  void addMessages(MessageRegistry& registry) override {
    registry.add(kHistorySearch, [this](HistoryQuery query) { return tab_.search(std::move(query)); });
    registry.add(kHistoryChangedNotice, [this](HistoryChangedNotice) -> QCoro::Task<void> {
      tab_.refresh();
      co_return;
    });
  }

 private:
  HistoryToolTab& tab_;
};

}  // namespace

HistoryToolTab::HistoryToolTab(Links links) : links_(std::move(links)) {}

std::unique_ptr<ToolSession> HistoryToolTab::makeSession() { return std::make_unique<HistoryToolSession>(*this); }

QWidget* HistoryToolTab::makePage(const ToolTabRef& tab, QWidget* parent) {
  HistoryWindowPage* page = HistoryWindowPage::mount(links_.send, parent);
  QObject::connect(page, &HistoryWindowPage::headerActionChanged, page, [page](const HistoryHeaderAction& action) {
    ToolWindowTabActionScope::publish(page, headerModelFor(action));
  });
  pages_.insert(tab.id, page);
  return page;
}

// A window that went while the frame was awaited took its pages along: none is found.
QCoro::Task<HistoryQueryResult> HistoryToolTab::search(HistoryQuery query) {
  co_await links_.waitForFrame();
  const QPointer<HistoryWindowPage> page = pages_.value(ToolTabRef::primary(DesktopWindowKind::history).id);
  if (!page) throw StateError(QStringLiteral("原生历史记录页尚未就绪"));
  HistoryQueryResult result = co_await page->search(std::move(query));
  co_return result;
}

void HistoryToolTab::refresh() {
  for (const QPointer<HistoryWindowPage>& page : std::as_const(pages_)) {
    if (page) common::runDetached(page->refresh(), "tool-group", QStringLiteral("history refresh"));
  }
}

}  // namespace app
