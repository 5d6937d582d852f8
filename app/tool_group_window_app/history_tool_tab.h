#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_query.h"
#include "app/core/history/history_save_message.h"
#include "app/shared/tool_session/tool_session.h"

class QWidget;

namespace app {

class HistoryWindowPage;
struct ToolTabRef;

// The history tab of a tool-group window: its pages on the main window's line, the header action
// each publishes, and the main window's searches and change notices, which its session answers.
class HistoryToolTab {
 public:
  struct Links {
    // The pages' messages go out as the window's own, with the envelope of every other call.
    MainWindowMessageSender send;
    // Resolves after the window's next frame; throws when none comes in time.
    std::function<QCoro::Task<void>()> waitForFrame;
  };

  explicit HistoryToolTab(Links links);

  // Keeps nothing of its own; answers "history.searchRequested" and "history.changed".
  std::unique_ptr<ToolSession> makeSession();
  QWidget* makePage(const ToolTabRef& tab, QWidget* parent);
  // The answer of the primary tab's page after the next frame; StateError while it is not built.
  QCoro::Task<HistoryQueryResult> search(HistoryQuery query);
  // Every mounted page runs its current query again.
  void refresh();

 private:
  Links links_;
  QHash<QString, QPointer<HistoryWindowPage>> pages_;  // by tab id, while mounted
};

}  // namespace app
