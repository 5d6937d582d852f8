#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/features/history/history_controller.h"

namespace app {

class AppLoadingDots;
class HistoryCard;
class HistorySearchBar;
class ToolWindowEmptyState;

// The action the page offers its tool-group window's header bar.
struct HistoryHeaderAction {
  QString id;     // "history-clear-all"
  QString label;  // "清空全部历史记录"
  bool enabled = false;
  std::function<void()> run;  // none while nothing is loaded
};

// The history tab: search bar, index status line and the card grid that grows as the user scrolls.
// A widget that stands alone; a tool-group window mounts it with its gateway and open-record
// operation, forwards "history.searchRequested" to search and "history.changed" to refresh, and
// shows the header action it publishes.
class HistoryWindowPage : public QWidget {
  Q_OBJECT

 public:
  using OpenRecord = std::function<QCoro::Task<void>(QString recordId)>;
  static constexpr int kLoadMoreWithin = 296;

  HistoryWindowPage(std::shared_ptr<HistoryIpcGateway> gateway, OpenRecord openRecord, QWidget* parent = nullptr);
  // The mount point of a tool-group window: every message, "history.openRequested" {recordId}
  // included, goes to the main window through `send`.
  static HistoryWindowPage* mount(MainWindowMessageSender send, QWidget* parent);
  ~HistoryWindowPage() override;

  HistoryController& controller() { return *controller_; }
  HistorySearchBar* searchBar() const { return searchBar_; }
  QScrollArea* scrollArea() const { return scroll_; }
  const std::vector<HistoryCard*>& cards() const { return cards_; }
  const std::optional<QString>& openingRecordId() const { return opening_; }
  const HistoryHeaderAction& headerAction() const { return headerAction_; }

  QCoro::Task<HistoryQueryResult> search(HistoryQuery query);
  QCoro::Task<void> refresh();
  QCoro::Task<void> openRecord(QString recordId);
  // The confirmations; each completes after the user answered and the controller acted.
  QCoro::Task<void> confirmDeleteSelected();
  QCoro::Task<void> confirmClearAll();

 signals:
  void headerActionChanged(const HistoryHeaderAction& action);
  // After each rebuild: the grid shows the current snapshot.
  void rebuilt();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void layoutGrid();
  void elideStatus();
  void maybeLoadMore();
  void cardTapped(const QString& recordId);
  void publishHeaderAction();

  std::unique_ptr<HistoryController> controller_;
  OpenRecord openRecord_;
  HistorySearchBar* searchBar_;
  QWidget* statusLine_;
  QLabel* statusText_;
  QPushButton* statusButton_;
  AppLoadingDots* loadingDots_;
  ToolWindowEmptyState* empty_;
  QScrollArea* scroll_;
  QWidget* grid_;
  std::vector<HistoryCard*> cards_;
  std::optional<QString> opening_;
  HistoryHeaderAction headerAction_;
  bool started_ = false;
};

}  // namespace app
