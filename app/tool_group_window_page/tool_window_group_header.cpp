#include "app/tool_group_window_page/tool_window_group_header.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

#include "app/shared/widgets/tool_window/tool_window_action_bar.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kPadLeft = 8;
constexpr int kPadTop = 6;
constexpr int kPadRight = 7;
constexpr int kPadBottom = 5;
constexpr int kGap = 8;
constexpr int kRowHeight = ToolWindowGroupHeader::kHeight - kPadTop - kPadBottom;

std::vector<ToolWindowActionItem> fixedItems(const ToolWindowGroupHeaderCallbacks& callbacks) {
  ToolWindowActionItem separator;
  separator.separator = true;
  separator.id = QStringLiteral("window-actions");
  ToolWindowActionItem minimize;
  minimize.id = QStringLiteral("minimize");
  minimize.icon = AppGlyph::remove;
  minimize.iconName = QStringLiteral("remove_rounded");
  minimize.label = QStringLiteral("最小化窗口组");
  minimize.onPressed = callbacks.onMinimize;
  minimize.motion = AppIconMotion::pop;
  ToolWindowActionItem close;
  close.id = QStringLiteral("close");
  close.icon = AppGlyph::close;
  close.iconName = QStringLiteral("close_rounded");
  close.label = QStringLiteral("关闭总窗口");
  close.onPressed = callbacks.onClose;
  close.motion = AppIconMotion::close;
  return {separator, minimize, close};
}

}  // namespace

ToolWindowGroupHeaderLayout ToolWindowGroupHeaderLayout::compute(std::optional<double> width, double tabsWidth,
                                                                 double actionsWidth) {
  ToolWindowGroupHeaderLayout l;
  l.available = width ? std::max(*width - kPadLeft - kPadRight, 0.0)
                      : 50 + tabsWidth + actionsWidth + kFixedActionsWidth;
  l.inner = std::max(l.available - kMoveButtonWidth - kGaps - kFixedActionsWidth, 0.0);
  l.dynamicActions = std::min(actionsWidth, std::max(l.inner - kTabsReserve, 0.0));
  l.tabStrip = std::min(tabsWidth, std::max(l.inner - l.dynamicActions, 0.0));
  l.dragRegion = std::max(l.inner - l.tabStrip - l.dynamicActions, 0.0);
  return l;
}

ToolWindowGroupHeader::ToolWindowGroupHeader(ToolWindowGroup group, ToolWindowGroupHeaderCallbacks callbacks,
                                             QWidget* parent)
    : QWidget(parent), group_(std::move(group)), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("tool-group-drag-region"));
  setFixedHeight(kHeight);
  AnimatedIconButtonParams move;
  move.icon = AppGlyph::moveWindow;
  move.tooltip = QStringLiteral("移动窗口组");
  move.motion = AppIconMotion::pop;
  move.width = 34;
  move.height = 30;
  move.iconSize = 17;
  move.borderRadius = 6;
  move.hoverColor = QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).buttonHover);
  move.cursor = Qt::SizeAllCursor;
  move.onDragStart = [this] {
    if (callbacks_.onMoveStart) callbacks_.onMoveStart();
  };
  move.onDragEnd = [this] {
    if (callbacks_.onMoveEnd) callbacks_.onMoveEnd();
  };
  moveButton_ = new AnimatedIconButton(std::move(move), this);
  moveButton_->setObjectName(QStringLiteral("tool-group-move"));
  strip_ = new ToolWindowTabStrip(group_, callbacks_.tabs, this);
  // Presses on the drag region fall through to the header, which moves the window.
  dragRegion_ = new QWidget(this);
  dragRegion_->setObjectName(QStringLiteral("tool-group-empty-drag-region"));
  dragRegion_->setCursor(Qt::SizeAllCursor);
  dynamicBar_ = new ToolWindowActionBar({}, this);
  dynamicBar_->setObjectName(QStringLiteral("tool-group-dynamic-actions"));
  fixedBar_ = new ToolWindowActionBar(fixedItems(callbacks_), this);
  fixedBar_->setObjectName(QStringLiteral("tool-group-fixed-actions"));
  refreshActions();
}

std::vector<ToolWindowActionItem> ToolWindowGroupHeader::dynamicItems() const {
  ToolWindowActionItem pin;
  pin.id = QStringLiteral("window-pin");
  pin.icon = AppGlyph::pushPin;
  pin.iconName = QStringLiteral("push_pin_rounded");
  pin.label = group_.pinned() ? QStringLiteral("取消固定工具窗口") : QStringLiteral("固定工具窗口");
  pin.onPressed = callbacks_.onTogglePin;
  if (group_.pinned()) pin.color = QColor::fromRgba(appThemeChrome(themeOf(this)).accent);
  pin.selected = group_.pinned();
  pin.motion = AppIconMotion::pop;
  std::vector<ToolWindowActionItem> items{pin};
  if (registry_) {
    if (const ToolWindowActionModel* model = registry_->modelFor(group_.activeTabId()))
      items.insert(items.end(), model->items.begin(), model->items.end());
  }
  return items;
}

void ToolWindowGroupHeader::setGroup(ToolWindowGroup group) {
  group_ = std::move(group);
  strip_->setGroup(group_);
  refreshActions();
}

void ToolWindowGroupHeader::watchRegistry() {
  ToolWindowActionRegistry* registry = ToolWindowActionRegistryScope::maybeOf(this);
  if (registry == registry_) return;
  if (registry_) disconnect(registry_, nullptr, this, nullptr);
  registry_ = registry;
  if (registry_) connect(registry_, &ToolWindowActionRegistry::changed, this, [this] { refreshActions(); });
}

void ToolWindowGroupHeader::refreshActions() {
  watchRegistry();
  dynamicBar_->setItems(dynamicItems());
  relayout();
}

void ToolWindowGroupHeader::relayout() {
  layout_ = ToolWindowGroupHeaderLayout::compute(width(), ToolWindowTabStrip::naturalWidthFor(group_),
                                                 ToolWindowActionBar::widthFor(dynamicBar_->items()));
  int x = kPadLeft;
  moveButton_->setGeometry(x, kPadTop + (kRowHeight - 30) / 2, 34, 30);
  x += 34 + kGap;
  // One pixel above the row, so the close bubble raised over a tab is not cut off.
  strip_->setGeometry(x, kPadTop - 1, int(layout_.tabStrip), kRowHeight + 1);
  x += int(layout_.tabStrip) + kGap;
  dragRegion_->setVisible(layout_.dragRegion > 0);
  dragRegion_->setGeometry(x, kPadTop, int(layout_.dragRegion), kRowHeight);
  x += int(layout_.dragRegion);
  dynamicBar_->setGeometry(x, kPadTop, int(layout_.dynamicActions), kRowHeight);
  x += int(layout_.dynamicActions);
  fixedBar_->setGeometry(x, kPadTop, int(ToolWindowGroupHeaderLayout::kFixedActionsWidth), kRowHeight);
}

void ToolWindowGroupHeader::resizeEvent(QResizeEvent*) { relayout(); }

void ToolWindowGroupHeader::showEvent(QShowEvent*) {
  // The registry is found through the parents, which may have changed since construction.
  refreshActions();
}

bool ToolWindowGroupHeader::event(QEvent* event) {
  // A new parent may bring another registry or look; the pin's colour and the move button's hover follow the look.
  if (event->type() == QEvent::ParentChange || event->type() == ViewEnvironment::changedEventType())
    QMetaObject::invokeMethod(this, [this] { restyle(); }, Qt::QueuedConnection);
  return QWidget::event(event);
}

void ToolWindowGroupHeader::restyle() {
  AnimatedIconButtonParams params = moveButton_->params();
  params.hoverColor = QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).buttonHover);
  moveButton_->setParams(std::move(params));
  refreshActions();
}

void ToolWindowGroupHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressAt_ = event->position();
  moving_ = false;
}

void ToolWindowGroupHeader::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || moving_) return;
  if ((event->position() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  moving_ = true;
  if (callbacks_.onMoveStart) callbacks_.onMoveStart();
}

void ToolWindowGroupHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressAt_.reset();
  if (std::exchange(moving_, false) && callbacks_.onMoveEnd) callbacks_.onMoveEnd();
}

}  // namespace app
