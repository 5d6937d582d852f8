#include "app/features/color/standalone_color_palette_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/core/color/color_palette_window_coordinator.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/shared/widgets/tool_window/tool_window_action_bar.h"
#include "app/shared/widgets/tool_window/tool_window_frame.h"
#include "app/core/foundation/channel/color_palette_window_lifecycle.h"
#include "app/features/color/color_palette_window_page.h"
#include "app/shared/widgets/view_environment.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

namespace {

void logFailure(const QString& what) {
  common::debugLog("color", QStringLiteral("%1: %2").arg(what, common::exceptionText(std::current_exception())));
}

}  // namespace

StandaloneColorPaletteWindow::StandaloneColorPaletteWindow(StandaloneColorPaletteWindowDependencies dependencies,
                                                           ColorPaletteWindowPage* page, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)), page_(page) {
  setObjectName(QStringLiteral("standalone-color-palette"));
  ToolWindowHostScope::attach(this, this);
  ToolWindowActionRegistryScope::attach(this, &registry_);
  // The window's surface, the action bar at its top right and the page below.
  auto* content = new QWidget;
  bar_ = new ToolWindowActionBar({}, content);
  bar_->setObjectName(QStringLiteral("standalone-color-palette-actions"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 6, 8, 0);
  column->setSpacing(0);
  column->addWidget(bar_, 0, Qt::AlignRight);
  ToolWindowTabActionScope::attach(page_, kTabId, &registry_);
  column->addWidget(page_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ToolWindowFrame(content, true));
  connect(&registry_, &ToolWindowActionRegistry::changed, this, &StandaloneColorPaletteWindow::refreshBar);
  refreshBar();
}

StandaloneColorPaletteWindow::~StandaloneColorPaletteWindow() = default;

void StandaloneColorPaletteWindow::refreshBar() {
  std::vector<ToolWindowActionItem> items;
  if (const ToolWindowActionModel* model = registry_.modelFor(kTabId)) items = model->items;
  ToolWindowActionItem separator;
  separator.id = QStringLiteral("window-actions");
  separator.separator = true;
  ToolWindowActionItem pin;
  pin.id = QStringLiteral("window-pin");
  pin.icon = AppGlyph::pushPin;
  pin.iconName = QStringLiteral("push_pin_rounded");
  pin.label = pinned_ ? QStringLiteral("取消固定工具窗口") : QStringLiteral("固定工具窗口");
  pin.selected = pinned_;
  if (pinned_) pin.color = QColor::fromRgba(chromeOf(this).accent);
  pin.motion = AppIconMotion::pop;
  pin.onPressed = [this] { (void)togglePin(); };
  ToolWindowActionItem close;
  close.id = QStringLiteral("close");
  close.icon = AppGlyph::close;
  close.iconName = QStringLiteral("close_rounded");
  close.label = QStringLiteral("关闭");
  close.onPressed = [this] { (void)hide(); };
  items.insert(items.end(), {separator, pin, close});
  bar_->setItems(std::move(items));
}

QCoro::Task<void> StandaloneColorPaletteWindow::start() {
  QPointer<StandaloneColorPaletteWindow> self(this);
  pinned_ = d_.prefs ? d_.prefs->getBool(ColorPaletteWindowCoordinator::kPinnedKey).value_or(true) : true;
  refreshBar();
  try {
    (void)co_await d_.lifecycle->registerPalette(pinned_);
    if (!self) co_return;
    restoreGeometry();
    (void)co_await d_.lifecycle->reveal();
    if (!self) co_return;
    phase_ = ToolWindowPhase::idle;
  } catch (...) {
    logFailure(QStringLiteral("the palette window could not start"));
    if (self) phase_ = ToolWindowPhase::failed;
  }
}

QCoro::Task<void> StandaloneColorPaletteWindow::closePalette() {
  if (closing_) co_return;
  closing_ = true;
  QPointer<StandaloneColorPaletteWindow> self(this);
  try {
    ColorPaletteNotice closing{ColorPaletteNotice::Kind::closing};
    co_await tellMain(std::move(closing));
  } catch (...) {
    // The main window stops its sampling on this; the window still closes without it.
    logFailure(QStringLiteral("the main window was not told that the palette closes"));
  }
  if (!self) co_return;
  saveGeometry();
  closing_ = false;
  co_await d_.lifecycle->close();
}

QCoro::Task<void> StandaloneColorPaletteWindow::tellMain(ColorPaletteNotice notice) {
  if (!d_.tellMain) co_return;
  co_await d_.tellMain(std::move(notice));
}

// The palette asks for neither.
QCoro::Task<void> StandaloneColorPaletteWindow::openTransfer(ToolTransfer) { co_return; }
QCoro::Task<void> StandaloneColorPaletteWindow::capture() { co_return; }

QCoro::Task<void> StandaloneColorPaletteWindow::hide() {
  try {
    co_await closePalette();
  } catch (...) {
    logFailure(QStringLiteral("the host did not hide the palette window"));
  }
}

QCoro::Task<void> StandaloneColorPaletteWindow::togglePin() {
  QPointer<StandaloneColorPaletteWindow> self(this);
  const bool pinned = !pinned_;
  try {
    (void)co_await d_.lifecycle->setPinned(pinned);
  } catch (...) {
    // The host kept the window as it was, and so does the bar.
    logFailure(QStringLiteral("the palette's pin could not be applied"));
    co_return;
  }
  if (!self) co_return;
  pinned_ = pinned;
  refreshBar();
  try {
    ColorPaletteNotice pin{ColorPaletteNotice::Kind::pinChanged, pinned};
    co_await tellMain(std::move(pin));
  } catch (...) {
    logFailure(QStringLiteral("the main window did not hear of the palette's pin"));
  }
}

void StandaloneColorPaletteWindow::restoreGeometry() {
  QWidget* frame = window();
  const ToolWindowDescriptor& descriptor = ToolWindowDescriptor::of(DesktopWindowKind::colorPalette);
  QScreen* screen = QGuiApplication::primaryScreen();
  const std::optional<QString> displayId = d_.prefs ? d_.prefs->getString(kDisplayKey) : std::nullopt;
  for (QScreen* candidate : QGuiApplication::screens())
    if (displayId && candidate->name() == *displayId) screen = candidate;
  const QRectF work = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1920, 1080);
  const auto stored = [this](const QString& key) { return d_.prefs ? d_.prefs->getDouble(key) : std::nullopt; };
  const std::optional<double> x = stored(kXKey), y = stored(kYKey), w = stored(kWidthKey), h = stored(kHeightKey);
  QSizeF size = w && h ? QSizeF(*w, *h) : descriptor.defaultSize;
  size = size.expandedTo(descriptor.minimumSize).boundedTo(descriptor.maximumSize);
  QPointF position = x && y ? QPointF(*x, *y) : defaultToolWindowPosition(size, work.topLeft(), work.size());
  position = clampToolWindowPosition(position, size, work.topLeft(), work.size());
  frame->setGeometry(QRectF(position, size).toRect());
}

void StandaloneColorPaletteWindow::saveGeometry() {
  if (!d_.prefs) return;
  const QRect frame = window()->geometry();
  (void)d_.prefs->setDouble(kXKey, frame.x());
  (void)d_.prefs->setDouble(kYKey, frame.y());
  (void)d_.prefs->setDouble(kWidthKey, frame.width());
  (void)d_.prefs->setDouble(kHeightKey, frame.height());
  if (const QScreen* screen = window()->screen()) (void)d_.prefs->setString(kDisplayKey, screen->name());
}

}  // namespace app
