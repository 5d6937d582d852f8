#include "app/tool_group_window_page/tool_window_tab_strip.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kTabPadding = 8;
constexpr double kSameBlockGap = 8;
constexpr double kSeparatorWidth = 17;
constexpr int kBubbleSize = 16;
constexpr int kBubbleInset = 4;  // from the tab's right end
// A tab narrower than this scrolls rather than shrinks further.
constexpr double kMinTabWidth = 44;

QFont titleFont(bool strong) { return appFont(12, strong ? 600 : 500); }

class TabSeparator : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF((width() - 1) / 2.0, (height() - 18) / 2.0, 1, 18),
               QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).tabSeparator));
  }
};

class TabButton : public QWidget {
 public:
  TabButton(ToolWindowTabStrip* strip, ToolTabRef tab) : QWidget(strip), strip_(strip), tab_(std::move(tab)) {
    setObjectName(QStringLiteral("tool-group-tab-") + tab_.id);
    setAttribute(Qt::WA_Hover);
    const QString title = ToolWindowTabStrip::titleOf(tab_);
    setAccessibleName(tab_.pinned ? title + QStringLiteral("，已锁定") : title);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(title);
  }

  const ToolTabRef& tab() const { return tab_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool active = strip_->group().activeTabId() == tab_.id;
    const bool hovered = strip_->hoveredTabId() == tab_.id;
    const double opacity = toolWindowEffectiveOpacity(this);
    // Read at every paint, so a live change of look repaints fill and title together.
    const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRgb fill = active ? palette.tabActive : hovered ? palette.tabHovered : palette.tab;
    p.setPen(Qt::NoPen);
    p.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(fill), opacity));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const bool strong = active || tab_.pinned;
    p.setFont(titleFont(strong));
    p.setPen(QColor::fromRgba(strong || hovered ? palette.tabTitleStrong : palette.tabTitle));
    // A shrunk tab elides its title; the hovered one leaves room for its close bubble.
    const bool bubble = hovered && !tab_.pinned && strip_->closeBubbleOffset();
    const QRect box = rect().adjusted(int(kTabPadding), 0, -int(kTabPadding) - (bubble ? kBubbleSize : 0), 0);
    const QString title = ToolWindowTabStrip::titleOf(tab_);
    p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(title, Qt::ElideRight, box.width()));
    if (strong) {
      p.setBrush(QColor::fromRgba(appThemeChrome(themeOf(this)).accent));
      p.drawRoundedRect(QRectF(0, height() - 3, width(), 3), 2, 2);
    }
  }
  void enterEvent(QEnterEvent*) override { strip_->setHoveredTab(tab_.id); }
  void leaveEvent(QEvent*) override { strip_->tabLeft(tab_.id); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_) return;
    if (!dragging_) {
      if ((event->position() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
      dragging_ = true;
      strip_->tabDragStarted(tab_.id);
    }
    strip_->tabDragMoved(mapTo(window(), event->position()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (dragging_) {
      dragging_ = false;
      strip_->finishDrag(tab_.id);
    } else if (rect().contains(event->position().toPoint())) {
      strip_->tabTapped(tab_.id);
    }
  }

 private:
  ToolWindowTabStrip* strip_;
  ToolTabRef tab_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressPos_;
};

// The close bubble: 16 x 16 at the right end of its tab, inside the tab's corners.
class TabCloseBubble : public QWidget {
 public:
  TabCloseBubble(QString label, std::function<void()> onTap, std::function<void()> onLeave, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)), onLeave_(std::move(onLeave)) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    resize(kBubbleSize, kBubbleSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(palette.closeBubbleBorder), 1));
    p.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(palette.closeBubble), toolWindowEffectiveOpacity(this)));
    const QRectF circle(0.5, 0.5, kBubbleSize - 1, kBubbleSize - 1);
    p.drawEllipse(circle);
    paintGlyph(p, AppGlyph::close, QRectF(2, 2, 12, 12), QColor::fromRgba(palette.closeBubbleGlyph));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void leaveEvent(QEvent*) override { onLeave_(); }

 private:
  std::function<void()> onTap_;
  std::function<void()> onLeave_;
};

}  // namespace

ToolWindowTabStrip::ToolWindowTabStrip(ToolWindowGroup group, ToolWindowTabCallbacks callbacks, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), callbacks_(std::move(callbacks)), row_(new QWidget(this)) {
  setObjectName(QStringLiteral("tool-group-tab-strip"));
  rebuild();
}

QString ToolWindowTabStrip::titleOf(const ToolTabRef& tab) { return ToolWindowDescriptor::of(tab.kind).title; }

std::vector<ToolTabRef> ToolWindowTabStrip::orderedTabs(const ToolWindowGroup& group) {
  std::vector<ToolTabRef> tabs;
  for (const ToolTabRef& tab : group.tabs())
    if (tab.pinned) tabs.push_back(tab);
  for (const ToolTabRef& tab : group.tabs())
    if (!tab.pinned) tabs.push_back(tab);
  return tabs;
}

double ToolWindowTabStrip::naturalWidthFor(const ToolWindowGroup& group) {
  const std::vector<ToolTabRef> tabs = orderedTabs(group);
  if (tabs.empty()) return 0;
  const QFontMetricsF metrics(titleFont(true));
  double width = 16;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (i > 0) width += tabs[i].pinned == tabs[i - 1].pinned ? kSameBlockGap : kSeparatorWidth;
    width += metrics.horizontalAdvance(titleOf(tabs[i])) + 2 * kTabPadding;
  }
  return width;
}

void ToolWindowTabStrip::setGroup(ToolWindowGroup group) {
  group_ = std::move(group);
  QSet<QString> ids;
  for (const ToolTabRef& tab : group_.tabs()) ids.insert(tab.id);
  if (hoveredTabId_ && !ids.contains(*hoveredTabId_)) {
    hoveredTabId_.reset();
    closeBubbleOffset_.reset();
  }
  rebuild();
}

// Old widgets go later: the one that asked for the rebuild may still be handling its event.
static void retire(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void ToolWindowTabStrip::rebuild() {
  for (QWidget* old : row_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) retire(old);
  tabKeys_.clear();
  slots_.clear();
  const std::vector<ToolTabRef> tabs = orderedTabs(group_);
  const QFontMetricsF metrics(titleFont(true));
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (i > 0 && tabs[i].pinned == tabs[i - 1].pinned) {
      slots_.push_back({nullptr, kSameBlockGap});
    } else if (i > 0) {
      auto* separator = new TabSeparator(row_);
      separator->setObjectName(QStringLiteral("tool-group-tab-separator-") + tabs[i].id);
      separator->show();
      slots_.push_back({separator, kSeparatorWidth});
    }
    auto* button = new TabButton(this, tabs[i]);
    button->setParent(row_);
    button->show();
    tabKeys_.insert(tabs[i].id, button);
    slots_.push_back({button, std::ceil(metrics.horizontalAdvance(titleOf(tabs[i])) + 2 * kTabPadding), true});
  }
  layoutTabs();
  updateHover();
}

// Tabs that do not fit shrink alike, eliding their titles; one that would go below the least width
// keeps it and the others share the rest. Below that the row scrolls. The hovered tab that can be
// closed gets its whole title beside its close bubble (growHoveredTab).
void ToolWindowTabStrip::layoutTabs() {
  double fixed = 0, natural = 0;
  for (const Slot& slot : slots_) (slot.tab ? natural : fixed) += slot.width;
  const double room = std::max(0.0, width() - fixed);
  std::vector<double> widths;
  for (const Slot& slot : slots_) widths.push_back(slot.width);
  std::vector<bool> least(slots_.size(), false);
  for (bool settled = width() <= 0; !settled;) {
    double flexible = 0, free = room;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].tab) continue;
      if (least[i]) free -= leastWidth(slots_[i]);
      else flexible += slots_[i].width;
    }
    if (flexible <= free || flexible <= 0) break;
    const double scale = std::max(0.0, free) / flexible;
    settled = true;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].tab || least[i]) continue;
      widths[i] = std::floor(slots_[i].width * scale);
      if (widths[i] < leastWidth(slots_[i])) {
        least[i] = true;
        settled = false;
      }
    }
  }
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (least[i]) widths[i] = leastWidth(slots_[i]);
  growHoveredTab(widths, room);
  double x = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].widget) slots_[i].widget->setGeometry(QRectF(x, 0, widths[i], kTabHeight).toRect());
    x += widths[i];
  }
  row_->resize(int(std::ceil(x)), kTabHeight);
  const ToolTabRef* hovered = hoveredTabId_ ? group_.tab(*hoveredTabId_) : nullptr;
  revealTab(hovered && !hovered->pinned ? *hoveredTabId_ : group_.activeTabId());
  placeRow();
}

double ToolWindowTabStrip::leastWidth(const Slot& slot) { return std::min(kMinTabWidth, slot.width); }

// The hovered tab that can be closed is as wide as its title, padding and close bubble. It takes
// free room first, then from the tabs after it, then from those before it, down to their least
// widths; what is still missing lengthens the row, which then scrolls. Its right end never moves
// left and its left end never right, so the pointer that hovers it stays on it.
void ToolWindowTabStrip::growHoveredTab(std::vector<double>& widths, double room) const {
  const ToolTabRef* hovered = hoveredTabId_ ? group_.tab(*hoveredTabId_) : nullptr;
  if (!hovered || hovered->pinned) return;
  const QWidget* grown = tabKeys_.value(*hoveredTabId_);
  const auto at = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& slot) { return slot.widget == grown; });
  if (at == slots_.end()) return;
  const std::size_t h = std::size_t(at - slots_.begin());
  double need = slots_[h].width + kBubbleSize - widths[h];
  double used = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].tab) used += widths[i];
  const auto take = [&](double amount) {
    amount = std::clamp(amount, 0.0, std::max(0.0, need));
    widths[h] += amount;
    need -= amount;
    return amount;
  };
  take(room - used);
  for (std::size_t i = h + 1; i < slots_.size(); ++i)
    if (slots_[i].tab) widths[i] -= take(widths[i] - leastWidth(slots_[i]));
  for (std::size_t i = h; i-- > 0;)
    if (slots_[i].tab) widths[i] -= take(widths[i] - leastWidth(slots_[i]));
  take(need);
}

// Scrolls just far enough that the tab is in view, its left end first when it is wider than the
// strip; a wheel scroll may move it out again.
void ToolWindowTabStrip::revealTab(const QString& tabId) {
  const QWidget* tab = tabKeys_.value(tabId);
  if (!tab || width() <= 0) return;
  const int right = tab->x() + tab->width();
  if (right - scroll_ > width()) scroll_ = right - width();
  if (tab->x() < scroll_) scroll_ = tab->x();
}

void ToolWindowTabStrip::updateHover() {
  for (QWidget* tab : row_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) tab->update();
  if (bubble_) {
    retire(bubble_);
    bubble_ = nullptr;
  }
  if (hoveredTabId_ && closeBubbleOffset_) {
    const ToolTabRef* tab = group_.tab(*hoveredTabId_);
    const QString label = QStringLiteral("关闭 ") + (tab ? titleOf(*tab) : QString()) + QStringLiteral(" 标签");
    bubble_ = new TabCloseBubble(
        label, [this] {
          if (hoveredTabId_ && callbacks_.onCloseTab) callbacks_.onCloseTab(*hoveredTabId_);
        },
        [this] {
          if (hoveredTabId_) tabLeft(*hoveredTabId_);
        },
        this);
    bubble_->setObjectName(QStringLiteral("tool-group-tab-close-slot-") + *hoveredTabId_);
    bubble_->move(closeBubbleOffset_->toPoint());
    bubble_->show();
    bubble_->raise();
  }
}

void ToolWindowTabStrip::placeRow() {
  scroll_ = std::clamp(scroll_, 0, std::max(0, row_->width() - width()));
  row_->move(-scroll_, kTabTop);
}

void ToolWindowTabStrip::resizeEvent(QResizeEvent*) {
  layoutTabs();
  // The bubble belongs to the tab's old box.
  if (hoveredTabId_ && closeBubbleOffset_) measureCloseBubble(*hoveredTabId_);
}

void ToolWindowTabStrip::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  scroll_ -= (delta.x() != 0 ? delta.x() : delta.y()) / 4;
  placeRow();
  clearHover();
}

void ToolWindowTabStrip::setHoveredTab(const QString& tabId) {
  if (hoveredTabId_ == tabId && closeBubbleOffset_) return;
  hoveredTabId_ = tabId;
  closeBubbleOffset_.reset();
  layoutTabs();
  updateHover();
  const ToolTabRef* tab = group_.tab(tabId);
  if (!tab || tab->pinned) return;  // locked tabs get no close bubble
  QPointer<ToolWindowTabStrip> self(this);
  QTimer::singleShot(0, this, [self, tabId] {
    if (self) self->measureCloseBubble(tabId);
  });
}

void ToolWindowTabStrip::measureCloseBubble(const QString& tabId) {
  if (!isVisible() || hoveredTabId_ != tabId) return;
  const QWidget* tab = tabKeys_.value(tabId);
  if (!tab) return;
  const QPoint tabTopLeft = tab->mapTo(this, QPoint(0, 0));
  double x = tabTopLeft.x() + tab->width() - kBubbleInset - kBubbleSize;
  x = std::max(0.0, std::min(x, double(width() - kBubbleSize)));
  closeBubbleOffset_ = QPointF(x, tabTopLeft.y() + (kTabHeight - kBubbleSize) / 2);
  updateHover();
}

void ToolWindowTabStrip::clearHover() {
  if (!hoveredTabId_ && !closeBubbleOffset_) return;
  hoveredTabId_.reset();
  closeBubbleOffset_.reset();
  layoutTabs();
  updateHover();
}

void ToolWindowTabStrip::tabLeft(const QString& tabId) {
  if (hoveredTabId_ != tabId) return;
  // From the tab onto its bubble, or back: the bubble lies over the tab, not inside it.
  const QPoint at = mapFromGlobal(QCursor::pos());
  const QWidget* tab = tabKeys_.value(tabId);
  const bool onTab = tab && rect().contains(at) && QRect(tab->mapTo(this, QPoint(0, 0)), tab->size()).contains(at);
  const bool onBubble = bubble_ && bubble_->geometry().contains(at);
  if (!onTab && !onBubble) clearHover();
}

void ToolWindowTabStrip::leaveEvent(QEvent*) {
  // The pointer may sit on the bubble, which lies inside the strip.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  clearHover();
}

void ToolWindowTabStrip::tabTapped(const QString& tabId) {
  if (callbacks_.onActivateTab) callbacks_.onActivateTab(tabId);
}

void ToolWindowTabStrip::tabDragStarted(const QString& tabId) {
  draggingTabId_ = tabId;
  dragPosition_.reset();
  if (callbacks_.onTabDragStart) callbacks_.onTabDragStart(tabId);
}

void ToolWindowTabStrip::tabDragMoved(QPointF windowPosition) {
  dragPosition_ = windowPosition;
  if (callbacks_.onTabDragUpdate) callbacks_.onTabDragUpdate(windowPosition);
}

void ToolWindowTabStrip::finishDrag(const QString& tabId) {
  const std::optional<QString> dragged = std::exchange(draggingTabId_, std::nullopt);
  const std::optional<QPointF> position = std::exchange(dragPosition_, std::nullopt);
  if (dragged == tabId && position) {
    if (auto ids = reorderedIds(*dragged, *position); ids && callbacks_.onReorderTabs) callbacks_.onReorderTabs(*ids);
  }
  if (dragged && callbacks_.onTabDragEnd) callbacks_.onTabDragEnd(position.value_or(QPointF(0, 0)));
}

std::optional<std::vector<QString>> ToolWindowTabStrip::reorderedIds(const QString& draggedId, QPointF windowPosition) const {
  if (group_.tabs().empty()) return std::nullopt;
  const QWidget* top = window();
  const QPointF stripTopLeft = mapTo(top, QPointF(0, 0));
  const QRectF strip(stripTopLeft, QSizeF(size()));
  if (windowPosition.x() < strip.left() || windowPosition.y() < strip.top() || windowPosition.x() >= strip.right() ||
      windowPosition.y() >= strip.bottom())
    return std::nullopt;
  const ToolTabRef* found = group_.tab(draggedId);
  const ToolTabRef& dragged = found ? *found : group_.tabs().front();
  std::vector<QString> pinnedIds, unpinnedIds;
  for (const ToolTabRef& tab : orderedTabs(group_)) (tab.pinned ? pinnedIds : unpinnedIds).push_back(tab.id);
  std::vector<QString> candidates;
  for (const QString& id : dragged.pinned ? pinnedIds : unpinnedIds)
    if (id != dragged.id) candidates.push_back(id);
  std::size_t index = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const QWidget* box = tabKeys_.value(candidates[i]);
    if (!box) continue;
    const double centre = box->mapTo(top, QPointF(0, 0)).x() + box->width() / 2.0;
    if (windowPosition.x() < centre) {
      index = i;
      break;
    }
  }
  candidates.insert(candidates.begin() + std::ptrdiff_t(index), dragged.id);
  std::vector<QString> result = dragged.pinned ? candidates : pinnedIds;
  const std::vector<QString>& rest = dragged.pinned ? unpinnedIds : candidates;
  result.insert(result.end(), rest.begin(), rest.end());
  return result;
}

}  // namespace app
