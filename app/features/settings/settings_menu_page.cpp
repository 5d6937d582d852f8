#include "app/features/settings/settings_menu_page.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/animated_icon_tile.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr double kRadius = 12;

MenuItem routeItem(AppIcon icon, const char* label, const char* route, AppIconMotion motion) {
  return {std::move(icon), QString::fromUtf8(label), QString::fromUtf8(route), {}, motion};
}

}  // namespace

MenuTile::MenuTile(MenuItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(item_.label);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(0);
  auto* tile = new AnimatedIconTile(item_.icon, item_.motion, 36, 18, std::nullopt, this);
  row->addWidget(tile);
  row->addSpacing(12);
  auto* label = new TextBlock(item_.label, appFont(14, 500),
                              [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); }, this);
  label->setWrap(false);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(label, 1);
  auto* chevron = new AppIconView(AppGlyph::chevronRight, {18, 18}, QColor(), this);
  chevron->setObjectName(QStringLiteral("menu-tile-chevron"));
  row->addWidget(chevron);
  tile->setAttribute(Qt::WA_TransparentForMouseEvents);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MenuTile::activate() {
  if (item_.onTap) {
    item_.onTap();
    return;
  }
  if (item_.route) {
    if (ViewEnvironment* env = ViewEnvironment::of(this)) env->navigate(*item_.route);
  }
}

void MenuTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (auto* chevron = findChild<AppIconView*>(QStringLiteral("menu-tile-chevron")))
    chevron->setColor(QColor::fromRgba(colorsOf(this).icon.normal));
  paintFocusRing(painter, this, QRectF(rect()).adjusted(2, 2, -2, -2), kRadius);
  if (!hovered_ && !pressed_) return;
  const ThemeControls controls = controlsOf(this);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), kRadius, kRadius);
  painter.fillPath(path, QColor::fromRgba(pressed_ ? controls.pressedOverlay : controls.hoverOverlay));
}

void MenuTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void MenuTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool was = pressed_;
  pressed_ = false;
  update();
  if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void MenuTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void MenuTile::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  update();
}

void MenuTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) activate();
  else QWidget::keyPressEvent(event);
}

MenuCard::MenuCard(const QList<MenuItem>& items, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(1);  // room for the dividers
  for (const MenuItem& item : items) {
    auto* tile = new MenuTile(item, this);
    tiles_.append(tile);
    column->addWidget(tile);
  }
}

void MenuCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.fillPath(card, QColor::fromRgba(colors.bg.card));
  painter.setPen(QPen(QColor::fromRgba(colors.divider.normal), 1));
  painter.drawPath(card);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int i = 1; i < tiles_.size(); ++i) {
    const int y = tiles_[i]->geometry().top() - 1;
    painter.fillRect(QRect(16, y, width() - 32, 1), QColor::fromRgba(colors.bg.muted));
  }
}

SettingsMenuPage::SettingsMenuPage(QWidget* header, std::function<void()> historyAction, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 0);
  layout->setSpacing(12);
  if (header) {
    header->setParent(this);
    layout->addWidget(header);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 16);
  columnLayout->setSpacing(12);
  cards_ = {new MenuCard(settingsItems(std::move(historyAction)), column), new MenuCard(accountItems(), column)};
  for (MenuCard* card : cards_) columnLayout->addWidget(card);
  columnLayout->addStretch(1);
  scroll->setWidget(column);
  column->setAutoFillBackground(false);
  layout->addWidget(scroll, 1);
}

QList<MenuTile*> SettingsMenuPage::tiles() const {
  QList<MenuTile*> all;
  for (MenuCard* card : cards_) all += card->tiles();
  return all;
}

QList<MenuItem> SettingsMenuPage::settingsItems(std::function<void()> historyAction) {
  using M = AppIconMotion;
  QList<MenuItem> items{
      routeItem(SettingsIcons::palette(), "外观与主题", "/settings/appearance", M::pulse),
      routeItem(SettingsIcons::dashboard(), "通用设置", "/settings/general", M::tiltRight),
      routeItem(SettingsIcons::keyboard(), "快捷键设置", "/settings/shortcuts", M::pulse),
      routeItem(SettingsIcons::memoryChip(), "本地模型", "/settings/engines", M::pop),
      routeItem(SettingsIcons::sparkles(), "云端模型", "/settings/ai", M::pulse),
      routeItem(SettingsIcons::briefcase(), "模型能力", "/settings/capabilities", M::pop),
  };
  // The history entry never navigates; it only asks for the tool window.
  items.append({AppGlyph::history, QStringLiteral("历史记录"), std::nullopt,
                historyAction ? std::move(historyAction) : std::function<void()>([] {}), M::pop});
  return items;
}

QList<MenuItem> SettingsMenuPage::accountItems() {
  return {routeItem(SettingsIcons::person(), "账户", "/account", AppIconMotion::pop),
          routeItem(AppGlyph::info, "关于", "/about", AppIconMotion::pulse)};
}

}  // namespace app
