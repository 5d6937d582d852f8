#include "app/features/chat/chat_select_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/features/chat/ai_composer_placement.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kHeight = 32;
constexpr int kSide = 7;
constexpr int kIcon = 14;

}  // namespace

ChatControlButton::ChatControlButton(QString label, AppIcon icon, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)) {
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChatControlButton::setLabel(const QString& label) {
  if (label_ == label) return;
  label_ = label;
  updateGeometry();
  update();
}

QSize ChatControlButton::sizeHint() const {
  // One pixel more than the advance: an exact fit can round into an ellipsis.
  const int text = QFontMetrics(appFont(11)).horizontalAdvance(label_) + 1;
  return {kSide + (icon_.isNull() ? 0 : kIcon + 5) + text + 3 + kIcon + kSide, kHeight};
}

void ChatControlButton::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor text = QColor::fromRgba(colors.text.secondary);
  int x = kSide;
  const double iconTop = (height() - kIcon) / 2.0;
  if (!icon_.isNull()) {
    icon_.paint(painter, QRectF(x, iconTop, kIcon, kIcon), QColor::fromRgba(colors.icon.normal));
    x += kIcon + 5;
  }
  painter.setFont(appFont(11));
  painter.setPen(text);
  const int room = std::max(0, width() - x - 3 - kIcon - kSide);
  painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, room));
  AppIcon(AppGlyph::expandMore).paint(painter, QRectF(x + room + 3, iconTop, kIcon, kIcon), QColor::fromRgba(colors.icon.normal));
}

void ChatControlButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

ChatSelectMenu::ChatSelectMenu(QString tooltip, int width, bool opensBelow, AppIcon icon, QWidget* parent)
    : ChatControlButton(QString(), std::move(icon), parent), width_(width), opensBelow_(opensBelow) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  connect(this, &ChatControlButton::clicked, this, &ChatSelectMenu::showPopup);
}

void ChatSelectMenu::setEntries(std::vector<ChatSelectEntry> entries, QString value) {
  entries_ = std::move(entries);
  value_ = std::move(value);
}

int ChatSelectMenu::estimatedHeight(int entries, int overlayHeight) {
  return composer_placement::selectMenuHeight(entries, false, overlayHeight);
}

void ChatSelectMenu::showPopup() {
  if (popup_ && !popup_->isClosing()) return;
  ChatMenuOverlay* overlay = ChatMenuOverlay::open(this);
  if (!overlay) return;
  popup_ = overlay;
  auto* surface = new ChatMenuSurface(toolWindowEffectiveOpacity(this), overlay);
  surface->setObjectName(objectName() + QStringLiteral("-popup"));
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(0);
  for (const ChatSelectEntry& entry : entries_) {
    auto* item = new ChatMenuItem(entry.label, true, entry.value == value_,
                                  [overlay, value = entry.value] { overlay->closeWith(value); }, 16, surface);
    item->setObjectName(QStringLiteral("ai-select-option-") + entry.value);
    column->addWidget(item);
  }
  column->addStretch(1);
  const int height = estimatedHeight(int(entries_.size()), overlay->height());
  const QRect button(mapTo(window(), QPoint(0, 0)), size());
  surface->setGeometry(QRect(composer_placement::selectMenu(button, width_, height, opensBelow_, overlay->size()),
                             QSize(width_, height)));
  surface->show();
  QPointer<ChatSelectMenu> guard(this);
  overlay->onClosed = [guard](std::optional<QString> value) {
    if (guard && value && guard->onSelected) guard->onSelected(*value);
  };
}

}  // namespace app
