#include "app/features/chat/ai_message_list.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/turn_budget.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kSide = 18;
constexpr int kTop = 18;
constexpr int kBottom = 10;
constexpr int kOverscan = 240;  // rows this far outside the view are built too
constexpr int kMinimumEstimate = 58;
constexpr int kFontLoadDelayMs = 200;
// Rows measured near the part in view move it, which can bring further rows near: a few rounds.
constexpr int kMeasurePasses = 3;
// Replies this long keep their views out of view (drawing one again takes many turns); the
// latest few of them only.
constexpr qsizetype kKeptViewUnits = 20'000;
constexpr int kKeptViews = 3;
// Building the views of rows that came into view, per turn, with their first layout.
constexpr qint64 kBuildBudgetNs = 8'000'000;

bool sameItem(const AiMessageItem& a, const AiMessageItem& b) {
  const ChatMessage& x = a.message;
  const ChatMessage& y = b.message;
  const bool sending = x.status == ChatMessageStatus::sending;
  return x.id == y.id && x.status == y.status && x.content == y.content && x.reasoning == y.reasoning &&
         x.thinkingCount == y.thinkingCount && x.attachments.size() == y.attachments.size() &&
         x.historyColors.size() == y.historyColors.size() && x.createdAt == y.createdAt && x.error == y.error &&
         a.reasoningExpanded == b.reasoningExpanded && a.showCapabilityAction == b.showCapabilityAction &&
         (!sending || a.elapsedSeconds == b.elapsedSeconds);
}

}  // namespace

AiMessageList::AiMessageList(AiMessageViewActions actions, QWidget* parent)
    : QAbstractScrollArea(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("ai-message-surface"));
  setFrameShape(QFrame::NoFrame);
  AppScrollBehavior::apply(this);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QAbstractScrollArea{background:transparent;}"));
  verticalScrollBar()->setSingleStep(24);
  empty_ = new EmptyStateView(120, {}, viewport());
  scroll_ = new QVariantAnimation(this);
  scroll_->setDuration(180);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
  connect(scroll_, &QVariantAnimation::finished, this, [this] { followEnd_ = true; relayout(); });
  buildingRest_ = new QTimer(this);
  buildingRest_->setSingleShot(true);
  buildingRest_->setInterval(0);
  connect(buildingRest_, &QTimer::timeout, this, &AiMessageList::relayout);
  // Shortly after the list is shown, while nothing waits, the fonts of replies are loaded, so that
  // the first reply that streams does not load them in one of its frames.
  QTimer::singleShot(kFontLoadDelayMs, this, [this] { TurnBudget::runAlone(this, [this] { AiResponseContent::loadFonts(this); }); });
  // The user scrolling away stops the list from following the end.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
    scroll_->stop();
    followEnd_ = false;
  });
}

void AiMessageList::wheelEvent(QWheelEvent* event) {
  scroll_->stop();
  followEnd_ = false;
  QAbstractScrollArea::wheelEvent(event);
}

int AiMessageList::estimatedHeight(const ChatMessage& message, int viewportWidth, int viewportHeight) {
  // About 7 px per character of a 14 px line 23 px high, plus the action row.
  const int perLine = std::max(1, (viewportWidth - 2 * kSide) / 8);
  const int lines = 1 + int(message.content.size()) / perLine + int(message.content.count(u'\n'));
  const int estimate = lines * 23 + 52;
  // A view shorter than the smallest row must not turn the bounds around.
  return std::clamp(estimate, kMinimumEstimate, std::max(kMinimumEstimate, viewportHeight));
}

void AiMessageList::setItems(std::vector<AiMessageItem> items) {
  std::vector<Row> next;
  next.reserve(items.size());
  const int width = viewport()->width();
  const int height = viewport()->height();
  for (std::size_t i = 0; i < items.size(); ++i) {
    Row row;
    row.item = std::move(items[i]);
    if (i < rows_.size() && rows_[i].item.message.id == row.item.message.id) {
      Row& old = rows_[i];
      row.height = old.height;
      row.drawn = std::exchange(old.drawn, nullptr);
      if (sameItem(old.item, row.item)) {
        row.measured = old.measured;
        row.measuredWidth = old.measuredWidth;
        row.view = old.view;
        row.kept = old.kept;
      } else if (old.view && old.view->refresh(row.item)) {
        row.view = old.view;
        row.kept = old.kept;
      } else if (old.view) {
        if (AiResponseContent* drawn = old.view->takeContent()) {
          delete row.drawn.data();
          row.drawn = drawn;
        }
        old.view->deleteLater();
      }
      old.view = nullptr;
    } else {
      row.height = estimatedHeight(row.item.message, width, height);
    }
    next.push_back(std::move(row));
  }
  for (Row& old : rows_) {
    if (old.view) dropView(old.view);
    delete old.drawn.data();
  }
  rows_ = std::move(next);
  relayout();
}

void AiMessageList::dropView(AiMessageView* view) {
  view->hide();
  AiResponseContent* content = view->takeContent();
  if (!content) {
    view->deleteLater();
    return;
  }
  content->dismantle([view = QPointer<AiMessageView>(view)] {
    if (view) view->deleteLater();
  });
}

AiMessageView* AiMessageList::viewAt(int index) const {
  return index >= 0 && index < count() ? rows_[index].view.data() : nullptr;
}

int AiMessageList::builtViews() const {
  return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return !row.view.isNull(); }));
}

int AiMessageList::contentWidth() const { return std::max(0, viewport()->width() - 2 * kSide); }

int AiMessageList::totalHeight() const {
  int total = kTop + kBottom;
  for (const Row& row : rows_) total += row.height;
  return total;
}

int AiMessageList::topFor(int wanted) const {
  const int last = std::max(0, totalHeight() - viewport()->height());
  return followEnd_ ? last : std::clamp(wanted, 0, last);
}

bool AiMessageList::measureRowsNear(int top, int width) {
  // A restored conversation brings every row in view at once, each a view to build and style:
  // built for about a frame's worth of time per turn, the rest in the turns after, from the end
  // when the list follows it (the end is what is seen first). Until then a row keeps its estimate.
  bool changed = false;
  const auto measure = [&](Row& row) {
    if (!row.view) {
      if (TurnBudget::turnSpent(kBuildBudgetNs)) {
        buildingRest_->start();
        return;
      }
      row.view = createMessageView(row.item, actions_, viewport(), row.drawn.data());
      row.drawn = nullptr;
      row.measured = false;
    }
    if (!row.measured || row.measuredWidth != width) {
      const int height = row.view->heightForWidth(width);
      changed = changed || height != row.height;
      row.height = height;
      row.measured = true;
      row.measuredWidth = width;
    }
  };
  const int viewHeight = viewport()->height();
  if (followEnd_) {
    // Measured from the end up: what lies below a row is known once that row is reached.
    for (int i = int(rows_.size()), below = kBottom; i-- > 0 && below <= viewHeight + kOverscan;) {
      measure(rows_[i]);
      below += rows_[i].height;
    }
    return changed;
  }
  const int bottom = top + viewHeight;
  int y = kTop;
  for (Row& row : rows_) {
    if (y > bottom + kOverscan) break;
    if (y + row.height >= top - kOverscan) measure(row);
    y += row.height;
  }
  return changed;
}

void AiMessageList::placeRows(int top, int width) {
  const int bottom = top + viewport()->height();
  std::vector<char> near(rows_.size(), 0);
  int y = kTop;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    near[i] = y + row.height >= top - kOverscan && y <= bottom + kOverscan;
    if (row.view && near[i]) {
      row.view->setGeometry(kSide, y - top, width, row.height);
      row.view->showPart(top - y - kOverscan, bottom - y + kOverscan);
      row.view->show();
      row.kept = false;
    }
    y += row.height;
  }
  // From the latest row up, so that the latest long replies keep their views.
  int kept = 0;
  for (std::size_t i = rows_.size(); i-- > 0;) {
    Row& row = rows_[i];
    if (row.view && !near[i]) {
      if (kept < kKeptViews && row.item.message.content.size() >= kKeptViewUnits && row.item.message.role != QLatin1String("user")) {
        ++kept;
        if (!row.kept) row.view->hide();
        row.kept = true;
      } else {
        dropView(row.view);
        row.view = nullptr;
        row.kept = false;
      }
    }
    if (row.drawn && !row.view) delete row.drawn.data();
  }
}

void AiMessageList::relayout() {
  if (laying_) return;
  laying_ = true;
  // Above a tall draft (attachments) the list can be shorter than the empty state: none is better than a cut one.
  empty_->setVisible(rows_.empty() && viewport()->height() >= empty_->sizeHint().height());
  empty_->setGeometry(viewport()->rect());
  const int width = contentWidth();
  QScrollBar* bar = verticalScrollBar();
  // Rows measured again move the part in view: a list that follows its end shows the end as now
  // measured, others stay where they are as far as the new length allows. Views are dropped only
  // once that part is known, so a row that stays in view keeps its view.
  int top = topFor(bar->value());
  for (int pass = 0; measureRowsNear(top, width) && pass < kMeasurePasses; ++pass) top = topFor(bar->value());
  placeRows(top, width);
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, totalHeight() - viewport()->height()));
  bar->setValue(top);  // placed already: the scroll it causes lays nothing out again
  laying_ = false;
}

void AiMessageList::scrollToLatest() {
  QScrollBar* bar = verticalScrollBar();
  scroll_->stop();
  if (animationsDisabledFor(this) || bar->value() == bar->maximum()) {
    followEnd_ = true;
    bar->setValue(bar->maximum());
    relayout();
    return;
  }
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(bar->maximum());
  scroll_->start();
}

void AiMessageList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void AiMessageList::scrollContentsBy(int, int) { relayout(); }

bool AiMessageList::viewportEvent(QEvent* event) {
  // A row whose content changed its height (an image decoded, a table re-laid out) asks again;
  // the other built rows keep their heights.
  if (event->type() == QEvent::LayoutRequest) {
    for (Row& row : rows_)
      if (row.view && row.view->takeLayoutChange()) row.measured = false;
    relayout();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace app
