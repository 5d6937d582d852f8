#include "app/features/history/history_window_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <qcoro/qcorofuture.h>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/history/history_messages.h"
#include "app/features/history/history_card.h"
#include "app/features/history/history_page_rules.h"
#include "app/features/history/history_search_bar.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

QCoro::Task<bool> ask(QWidget* context, QString title, QString message) {
  QFuture<bool> answer = showAppConfirmDialog(context, QStringLiteral("确认删除"), message, title, {.destructive = true});
  co_return co_await answer;
}

QCoro::Task<void> requestOpen(MainWindowMessageSender send, QString recordId) {
  const MessageLine line(std::move(send), desktopWindowKindName(DesktopWindowKind::history));
  const QString requestId = QStringLiteral("history-open-%1").arg(QDateTime::currentMSecsSinceEpoch());
  QCoro::Task<HistoryOpenReply> opening = line.send(kHistoryOpen, HistoryOpenRequest{.recordId = recordId}, requestId);
  co_await std::move(opening);
}

}  // namespace

HistoryWindowPage* HistoryWindowPage::mount(MainWindowMessageSender send, QWidget* parent) {
  auto gateway = std::make_shared<HistoryIpcGateway>(send);
  return new HistoryWindowPage(std::move(gateway), [send](QString recordId) { return requestOpen(send, recordId); },
                               parent);
}

HistoryWindowPage::HistoryWindowPage(std::shared_ptr<HistoryIpcGateway> gateway, OpenRecord openRecord, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<HistoryController>(std::move(gateway))),
      openRecord_(std::move(openRecord)) {
  setObjectName(QStringLiteral("historyWindowPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  searchBar_ = new HistorySearchBar(this);
  column->addWidget(searchBar_);

  statusLine_ = new QWidget(this);
  statusLine_->setObjectName(QStringLiteral("historyIndexStatus"));
  statusLine_->setFixedHeight(28);
  auto* statusRow = new QHBoxLayout(statusLine_);
  statusRow->setContentsMargins(14, 0, 14, 0);
  statusText_ = new QLabel(statusLine_);
  QFont small = statusText_->font();
  small.setPixelSize(11);
  statusText_->setFont(small);
  statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusButton_ = new QPushButton(statusLine_);
  statusButton_->setFlat(true);
  statusButton_->setFont(small);
  statusRow->addWidget(statusText_, 1);
  statusRow->addWidget(statusButton_);
  statusLine_->hide();
  column->addWidget(statusLine_);

  loadingDots_ = new AppLoadingDots(std::nullopt, 6, 4, 24, this);
  empty_ = new ToolWindowEmptyState(120, this);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("historyGrid"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  grid_ = new QWidget;
  scroll_->setWidget(grid_);
  grid_->setAutoFillBackground(false);  // after setWidget, which turns it on
  column->addWidget(loadingDots_, 1, Qt::AlignCenter);
  column->addWidget(empty_, 1, Qt::AlignCenter);
  column->addWidget(scroll_, 1);

  HistoryController& c = *controller_;
  connect(&c, &HistoryController::changed, this, &HistoryWindowPage::rebuild);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryWindowPage::maybeLoadMore);
  connect(searchBar_, &HistorySearchBar::modeChanged, this, [&c](HistorySearchMode m) { c.setMode(m); c.submit(); });
  connect(searchBar_, &HistorySearchBar::rangeChanged, this, [&c](HistoryDateRange r) { c.setRange(r); c.submit(); });
  connect(searchBar_, &HistorySearchBar::typeChanged, this, [&c](HistoryTypeFilter t) { c.setTypeFilter(t); c.submit(); });
  connect(searchBar_, &HistorySearchBar::draftChanged, this, [&c](const QString& text) { c.setDraft(text); });
  connect(searchBar_, &HistorySearchBar::submitted, this, [&c] { c.submit(); });
  connect(searchBar_, &HistorySearchBar::toggleEditingRequested, this, [&c] { c.toggleEditing(); });
  connect(searchBar_, &HistorySearchBar::selectAllRequested, this, [&c] { c.selectAll(); });
  connect(searchBar_, &HistorySearchBar::clearSelectionRequested, this, [&c] { c.clearSelection(); });
  connect(searchBar_, &HistorySearchBar::cancelEditingRequested, this, [&c] { c.cancelEditing(); });
  connect(searchBar_, &HistorySearchBar::deleteRequested, this, [this] { confirmDeleteSelected(); });
  connect(statusButton_, &QPushButton::clicked, this, [this] {
    const HistoryViewState& s = controller_->state();
    if (s.indexProgress.phase == HistoryIndexPhase::indexing) controller_->cancelSemanticIndex();
    else if (s.indexProgress.phase == HistoryIndexPhase::failed) controller_->retrySemanticIndex();
    else controller_->rebuildSemanticIndex();
  });
  rebuild();
  controller_->submit();
}

HistoryWindowPage::~HistoryWindowPage() { disconnect(controller_.get(), nullptr, this, nullptr); }

QCoro::Task<HistoryQueryResult> HistoryWindowPage::search(HistoryQuery query) {
  searchBar_->field()->setText(query.text);
  scroll_->verticalScrollBar()->setValue(0);
  co_return co_await controller_->search(query);
}

QCoro::Task<void> HistoryWindowPage::refresh() { co_await controller_->submit(); }

QCoro::Task<void> HistoryWindowPage::openRecord(QString recordId) {
  if (opening_ || !openRecord_) co_return;
  const QPointer<HistoryWindowPage> self(this);
  opening_ = recordId;
  std::exception_ptr failure;
  try {
    co_await openRecord_(recordId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->opening_.reset();
  if (failure) std::rethrow_exception(failure);
}

void HistoryWindowPage::cardTapped(const QString& recordId) {
  if (controller_->state().editing) controller_->toggleSelected(recordId);
  else openRecord(recordId);
}

QCoro::Task<void> HistoryWindowPage::confirmDeleteSelected() {
  const QPointer<HistoryWindowPage> self(this);
  const QString title = QStringLiteral("删除所选 %1 条记录？").arg(controller_->state().selected.size());
  const bool confirmed = co_await ask(this, title, QStringLiteral("将同时删除受控历史目录中的文件和搜索索引，此操作无法撤销。"));
  if (confirmed && self) co_await self->controller_->deleteSelected();
}

QCoro::Task<void> HistoryWindowPage::confirmClearAll() {
  if (controller_->state().records.empty()) co_return;
  const QPointer<HistoryWindowPage> self(this);
  const bool confirmed = co_await ask(this, QStringLiteral("清空全部历史记录？"),
                                      QStringLiteral("此操作会删除全部本地记录和搜索索引，无法撤销。正在打开的编辑内容不会关闭。"));
  if (confirmed && self) co_await self->controller_->clearAll();
}

void HistoryWindowPage::rebuild() {
  const HistoryViewState& s = controller_->state();
  searchBar_->show(s);
  const auto status = indexStatusText(s);
  statusLine_->setVisible(status.has_value());
  if (status) {
    statusText_->setProperty("fullText", *status);
    statusText_->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(colorsOf(this).text.secondary).name()));
    statusButton_->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;padding:0 6px;}")
                                     .arg(QColor::fromRgba(chromeOf(this).accent).name()));
    elideStatus();
    const auto action = indexStatusAction(s);
    statusButton_->setVisible(action.has_value());
    if (action) statusButton_->setText(*action);
  }
  const bool waiting = s.loading && s.records.empty();
  loadingDots_->setVisible(waiting);
  empty_->setVisible(!waiting && s.records.empty());
  scroll_->setVisible(!s.records.empty());

  const QString query = s.editing || s.mode == HistorySearchMode::time ? QString() : s.submittedQuery;
  while (cards_.size() > s.records.size()) {
    delete cards_.back();
    cards_.pop_back();
  }
  while (cards_.size() < s.records.size()) {
    auto* card = new HistoryCard(grid_);
    connect(card, &HistoryCard::tapped, this, &HistoryWindowPage::cardTapped);
    cards_.push_back(card);
  }
  for (size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setRecord(s.records[i], s.isSelected(s.records[i].id), s.editing, query, s.semanticReady);
    cards_[i]->show();
  }
  layoutGrid();
  QTimer::singleShot(0, this, &HistoryWindowPage::publishHeaderAction);
  emit rebuilt();
}

void HistoryWindowPage::elideStatus() {
  const QString full = statusText_->property("fullText").toString();
  statusText_->setText(statusText_->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, statusText_->width())));
}

void HistoryWindowPage::layoutGrid() {
  elideStatus();
  const int width = scroll_->viewport()->width();
  const HistoryGridMetrics m = HistoryGridMetrics::forWidth(width);
  const int rows = int((cards_.size() + size_t(m.columns) - 1) / size_t(m.columns));
  grid_->resize(width, HistoryGridMetrics::contentHeight(rows));
  for (size_t i = 0; i < cards_.size(); ++i) {
    const int column = int(i % size_t(m.columns));
    const int row = int(i / size_t(m.columns));
    const int x = HistoryGridMetrics::kLeft + column * (HistoryGridMetrics::kCellWidth + HistoryGridMetrics::kSpacing);
    const int y = HistoryGridMetrics::kTop + row * (HistoryGridMetrics::kCellHeight + HistoryGridMetrics::kSpacing);
    cards_[i]->move(x - HistoryCard::kGrowMargin, y - HistoryCard::kGrowMargin);
  }
}

void HistoryWindowPage::maybeLoadMore() {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  if (!scroll_->isVisible()) return;
  if (bar->maximum() - bar->value() <= kLoadMoreWithin) controller_->loadMore();
}

void HistoryWindowPage::publishHeaderAction() {
  const bool any = !controller_->state().records.empty();
  headerAction_ = {QStringLiteral("history-clear-all"), QStringLiteral("清空全部历史记录"), any,
                   any ? std::function<void()>([this] { confirmClearAll(); }) : std::function<void()>()};
  if (isVisible()) emit headerActionChanged(headerAction_);
}

void HistoryWindowPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutGrid();
  // A build before the page was shown published nothing.
  QTimer::singleShot(0, this, &HistoryWindowPage::publishHeaderAction);
}

void HistoryWindowPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QTimer::singleShot(0, this, [this] {
    layoutGrid();
    maybeLoadMore();
  });
}

}  // namespace app
