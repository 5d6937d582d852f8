// The page's layout, its tabs and window operations, and the reports of its bounds.
#include "app/tool_group_window_page/tool_group_window_page.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/shared/widgets/tool_window/tool_window_frame.h"
#include "app/tool_group_window_page/tool_window_group_header.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"
#include "app/tool_group_window_page/tool_group_window_internal.h"
#include "common/log.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

namespace {

std::vector<DesktopWindowKind> kindsOf(const ToolWindowGroup& group) {
  std::vector<DesktopWindowKind> kinds;
  for (const ToolTabRef& tab : group.tabs()) kinds.push_back(tab.kind);
  return kinds;
}

double distanceToDisplay(QPointF point, const platform::Display& display) {
  const QRectF area = display.workArea;
  const double x = std::clamp(point.x(), area.left(), area.left() + area.width());
  const double y = std::clamp(point.y(), area.top(), area.top() + area.height());
  return (point.x() - x) * (point.x() - x) + (point.y() - y) * (point.y() - y);
}

bool containsHalfOpen(const QRectF& area, QPointF point) {
  return point.x() >= area.left() && point.y() >= area.top() && point.x() < area.left() + area.width() &&
         point.y() < area.top() + area.height();
}

bool differs(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) >= 0.5 || std::abs(a.top() - b.top()) >= 0.5 ||
         std::abs(a.width() - b.width()) >= 0.5 || std::abs(a.height() - b.height()) >= 0.5;
}

// The merge target overlay: a tinted, bordered layer with its caption; the pointer passes through.
class MergeOverlay : public QWidget {
 public:
  explicit MergeOverlay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor brand = QColor::fromRgba(appColors(themeOf(this)).brand.primary);
    QColor fill = brand;
    fill.setAlphaF(0.08f);
    p.setPen(QPen(brand, 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.setFont(appFont(14, 600));
    p.setPen(brand);
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8("释放以合并窗口"));
  }
};

// A tab whose tool is not part of this build: the tool windows' empty state.
QWidget* placeholderPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addWidget(new ToolWindowEmptyState(112, page), 0, Qt::AlignHCenter);
  layout->addStretch();
  return page;
}

}  // namespace

ToolGroupWindowPage::ToolGroupWindowPage(ToolWindowGroupLaunchArgs launch, ToolGroupWindowPageDependencies dependencies,
                                         QWidget* parent)
    : QWidget(parent), launch_(std::move(launch)), d_(std::move(dependencies)), group_(launch_.group) {
  setAttribute(Qt::WA_TranslucentBackground);
  ToolWindowHostScope::attach(this, this);
  ToolWindowActionRegistryScope::attach(this, &actionRegistry_);

  auto* column = new QWidget;
  ToolWindowGroupHeaderCallbacks callbacks;
  callbacks.onMoveStart = [this] { start(moveWindow(), "move"); };
  callbacks.onTogglePin = [this] { start(togglePin(), "pin"); };
  callbacks.onMinimize = [this] { start(minimizeAndNotifyMain(), "minimize"); };
  callbacks.onClose = [this] { start(hideAndNotifyMain(), "hide"); };
  callbacks.tabs.onActivateTab = [this](const QString& id) { start(activate(id), "activate"); };
  callbacks.tabs.onCloseTab = [this](const QString& id) { start(closeTab(id), "close tab"); };
  callbacks.tabs.onReorderTabs = [this](const std::vector<QString>& ids) { start(reorderTabs(ids), "reorder"); };
  header_ = new ToolWindowGroupHeader(group_, std::move(callbacks), column);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  frame_ = new ToolWindowFrame(column, true, this);
  mergeOverlay_ = new MergeOverlay(this);
  mergeOverlay_->hide();
  // The active tab's page on a turn of its own: a chat page is a big tree, and the window's engine
  // is made in a turn that already holds the frame and its header. The first frame waits for it.
  QTimer::singleShot(0, this, [this] { buildTabs(); });
  watchWindowEvents();
  addMainMessages();
  d_.sessions->addMessages(messages_);
}

ToolGroupWindowPage::~ToolGroupWindowPage() { *alive_ = false; }

void ToolGroupWindowPage::start(QCoro::Task<void> task, const char* what) {
  [](QCoro::Task<void> t, QString name) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      common::debugLog("tool-group", QString::fromUtf8("%1 failed: %2").arg(name, QString::fromUtf8(e.what())));
    }
  }(std::move(task), QString::fromLatin1(what));
}

void ToolGroupWindowPage::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ToolGroupWindowPage::layoutChildren() {
  frame_->setGeometry(rect());
  mergeOverlay_->setGeometry(rect());
}

void ToolGroupWindowPage::rebuild() {
  header_->setGroup(group_);
  // The window is known by its active tool in task lists and to the desktop tools.
  if (d_.windowManager && !group_.tabs().empty()) d_.windowManager->setTitle(ToolWindowDescriptor::of(group_.activeTab().kind).title);
  buildTabs();
  mergeOverlay_->setVisible(mergePreviewVisible_);
  if (mergePreviewVisible_) mergeOverlay_->raise();
  update();
}

void ToolGroupWindowPage::buildTabs() {
  if (group_.tabs().empty()) return;
  const ToolTabRef& tab = group_.activeTab();
  if (tabPage_ && tabPageId_ == tab.id) return;
  QWidget* column = header_->parentWidget();
  if (tabPage_) {
    tabPage_->hide();
    tabPage_->deleteLater();
  }
  tabPage_ = buildTabPage(tab, column);
  tabPage_->setObjectName(QString::fromUtf8("tool-group-page-") + tab.id);
  ToolWindowTabActionScope::attach(tabPage_, tab.id, &actionRegistry_);
  tabPageId_ = tab.id;
  static_cast<QVBoxLayout*>(column->layout())->addWidget(tabPage_, 1);
}

QWidget* ToolGroupWindowPage::buildTabPage(const ToolTabRef& tab, QWidget* parent) {
  const auto page = d_.tabPages.find(tab.kind);
  return page != d_.tabPages.end() ? page->second(tab, parent) : placeholderPage(parent);
}

// --- Size limits and displays ---

QSizeF ToolGroupWindowPage::minimumSizeFor(const ToolWindowGroup& group) {
  return clampToolGroupSize(QSizeF(0, 0), kindsOf(group));
}

QSizeF ToolGroupWindowPage::maximumSizeFor(const ToolWindowGroup& group) {
  constexpr double huge = std::numeric_limits<double>::max();
  return clampToolGroupSize(QSizeF(huge, huge), kindsOf(group));
}

QSizeF ToolGroupWindowPage::clampSizeFor(const ToolWindowGroup& group, QSizeF size) {
  return clampToolGroupSize(size, kindsOf(group));
}

platform::Display ToolGroupWindowPage::displayForBounds(const QRectF& bounds, const QList<platform::Display>& displays,
                                                        const platform::Display& primary, const QString& preferredId) {
  if (displays.isEmpty()) return primary;
  if (!preferredId.isEmpty()) {
    for (const platform::Display& display : displays)
      if (display.id == preferredId) return display;
  }
  const QPointF centre = bounds.center();
  for (const platform::Display& display : displays)
    if (containsHalfOpen(display.workArea, centre)) return display;
  const platform::Display* nearest = &displays.front();
  for (const platform::Display& display : displays)
    if (distanceToDisplay(centre, display) < distanceToDisplay(centre, *nearest)) nearest = &display;
  return *nearest;
}

platform::Display ToolGroupWindowPage::displayFor(const QRectF& bounds, const QString& preferredId) const {
  return displayForBounds(bounds, d_.displays ? d_.displays() : QList<platform::Display>{},
                          d_.primaryDisplay ? d_.primaryDisplay() : platform::Display{}, preferredId);
}

QRectF ToolGroupWindowPage::windowBounds() const { return QRectF(d_.windowManager->bounds()); }

// --- Messages to the main window ---

QCoro::Task<Json> ToolGroupWindowPage::invokeMain(MessageName method, Json payload) {
  co_return co_await d_.invokeMain(group_.activeTab().kind, method, std::move(payload));
}

MessageLine ToolGroupWindowPage::mainLine() {
  return MessageLine([this](MessageName method, QString, Json payload) { return invokeMain(method, std::move(payload)); });
}

QCoro::Task<void> ToolGroupWindowPage::openTransfer(ToolTransfer transfer) {
  QCoro::Task<ToolWindowOpenTargetReply> opening =
      mainLine().send(kToolWindowOpenTargetMessage, ToolWindowOpenTargetRequest{std::move(transfer)}, QString());
  co_await std::move(opening);
}

// --- Tabs ---

QCoro::Task<void> ToolGroupWindowPage::activate(QString tabId) {
  if (group_.activeTabId() == tabId || !group_.tab(tabId)) co_return;
  group_ = group_.copyWith({.activeTabId = tabId, .revision = group_.revision() + 1});
  rebuild();
  QCoro::Task<NoReply> telling =
      mainLine().send(kToolWindowGroupActivateRequestedMessage, ToolWindowTabRequest{group_.id(), tabId}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::closeTab(QString tabId) {
  const auto alive = alive_;
  co_await flushAnnotationSession();  // a slow save: the window may be gone by its end
  if (!*alive) co_return;
  QCoro::Task<NoReply> telling =
      mainLine().send(kToolWindowGroupCloseTabRequestedMessage, ToolWindowTabRequest{group_.id(), tabId}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::reorderTabs(std::vector<QString> tabIds) {
  const ToolWindowGroup next = group_.reorderTabs(tabIds);
  if (next == group_) co_return;
  group_ = next;
  rebuild();
  std::vector<QString> ids;
  for (const ToolTabRef& tab : group_.tabs()) ids.push_back(tab.id);
  QCoro::Task<NoReply> telling =
      mainLine().send(kToolWindowGroupTabsReorderedMessage, ToolWindowTabsReordered{group_.id(), std::move(ids)}, QString());
  co_await std::move(telling);
}

// --- Pin, hide, minimise, capture ---

QCoro::Task<void> ToolGroupWindowPage::togglePin() {
  if (pinToggle_) {
    const std::shared_ptr<PendingOperation> running = pinToggle_;
    co_await running->done.wait();
    co_return;
  }
  auto operation = std::make_shared<PendingOperation>();
  pinToggle_ = operation;
  const auto alive = alive_;
  std::exception_ptr failure;
  try {
    co_await togglePinImpl();
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive && pinToggle_ == operation) pinToggle_.reset();
  operation->done.set();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ToolGroupWindowPage::togglePinImpl() {
  const bool pinned = !group_.pinned();
  d_.windowManager->setAlwaysOnTop(pinned);
  d_.windowManager->setMinimumSize(minimumSizeFor(group_).toSize());
  d_.windowManager->setMaximumSize(maximumSizeFor(group_.copyWith({.pinned = pinned})).toSize());
  group_ = group_.copyWith({.pinned = pinned, .revision = group_.revision() + 1});
  rebuild();
  QCoro::Task<NoReply> telling =
      mainLine().send(kToolWindowPinChangedMessage, ToolWindowPinReport{group_.id(), pinned, group_}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::hideAndNotifyMain() {
  const auto alive = alive_;
  co_await flushAnnotationSession();
  if (!*alive) co_return;
  d_.windowManager->hide();
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowHiddenMessage, ToolWindowHiddenReport{group_.id()}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::minimizeAndNotifyMain() {
  d_.windowManager->minimize();
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowHiddenMessage, ToolWindowHiddenReport{group_.id()}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::flushAnnotationSession() {
  co_await d_.sessions->of(DesktopWindowKind::annotationEditor).flush();
}

QCoro::Task<void> ToolGroupWindowPage::requestCapture() {
  if (pinToggle_) {
    const std::shared_ptr<PendingOperation> running = pinToggle_;
    co_await running->done.wait();
  }
  QCoro::Task<ToolWindowCaptureReply> asking =
      mainLine().send(kToolWindowRequestCaptureMessage, ToolWindowCaptureRequest{.groupId = group_.id(), .source = {}, .requesterTag = {}}, QString());
  const ToolWindowCaptureReply reply = co_await std::move(asking);
  try {
    throwIfToolWindowCaptureRejected(reply);
  } catch (const ToolWindowCaptureRejected& rejected) {
    common::debugLog("capture-request", QString::fromUtf8("rejected: ") + rejected.reason());
    throw;
  }
}

// --- Moves and bounds ---

QCoro::Task<void> ToolGroupWindowPage::moveWindow() {
  moving_ = true;
  co_await notifyMovePhase(ToolWindowMovePhase::started);
  if (!d_.windowManager->startDragging()) {
    moving_ = false;
    co_await notifyMovePhase(ToolWindowMovePhase::ended);
    throw std::runtime_error("the window manager could not start the window move");
  }
}

QCoro::Task<void> ToolGroupWindowPage::notifyMovePhase(ToolWindowMovePhase phase) {
  QCoro::Task<NoReply> telling =
      mainLine().send(kToolWindowGroupMovePhaseMessage, ToolWindowMoveReport{group_.id(), phase, windowBounds()}, QString());
  co_await std::move(telling);
}

void ToolGroupWindowPage::queueReportBounds(bool clampPosition, bool finishMove) {
  boundsReportPending_ = true;
  pendingFinishMove_ = pendingFinishMove_ || finishMove;
  pendingClampPosition_ = pendingClampPosition_ || clampPosition;
  if (!boundsReportRunning_) start(drainBoundsReports(), "bounds report");
}

QCoro::Task<void> ToolGroupWindowPage::drainBoundsReports() {
  if (boundsReportRunning_) co_return;
  boundsReportRunning_ = true;
  const auto alive = alive_;
  try {
    while (boundsReportPending_) {
      boundsReportPending_ = false;
      const bool finishMove = std::exchange(pendingFinishMove_, false);
      const bool clampPosition = std::exchange(pendingClampPosition_, false);
      co_await reportBounds(clampPosition, finishMove);
      if (!*alive) co_return;
    }
    boundsReportRunning_ = false;
  } catch (...) {
    if (!*alive) throw;
    boundsReportRunning_ = false;
    if (boundsReportPending_) start(drainBoundsReports(), "bounds report");
    throw;
  }
}

QCoro::Task<void> ToolGroupWindowPage::reportBounds(bool clampPosition, bool finishMove) {
  QRectF bounds = windowBounds();
  const platform::Display display = displayFor(bounds);
  if (clampPosition) {
    const QRectF anchored = clampToolWindowBoundsToVisibleAnchor(bounds, QRectF(display.workArea));
    if (differs(anchored, bounds)) {
      d_.windowManager->setBounds(QRect(anchored.topLeft().toPoint(), d_.windowManager->bounds().size()));
      bounds = windowBounds();
    }
  }
  group_ = group_.copyWith({.bounds = bounds, .displayId = display.id, .expandedBounds = bounds});
  const auto alive = alive_;
  ToolWindowBoundsReport report{group_.id(), bounds, display.id, false, bounds};
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowGroupBoundsChangedMessage, std::move(report), QString());
  co_await std::move(telling);
  if (!*alive) co_return;
  if (finishMove && moving_) {
    moving_ = false;
    co_await notifyMovePhase(ToolWindowMovePhase::ended);
  }
}

}  // namespace app
