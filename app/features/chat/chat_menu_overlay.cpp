#include "app/features/chat/chat_menu_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

ChatMenuSurface::ChatMenuSurface(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
  setAttribute(Qt::WA_Hover);
}

void ChatMenuSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  painter.setPen(QPen(QColor::fromRgba(palette.menuBorder), 1));
  painter.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(palette.menuFill), opacity_));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void ChatMenuSurface::enterEvent(QEnterEvent* event) {
  if (onEnter) onEnter();
  QWidget::enterEvent(event);
}

void ChatMenuSurface::leaveEvent(QEvent* event) {
  if (onExit) onExit();
  QWidget::leaveEvent(event);
}

// A press on a panel stays there: only presses outside every panel close the pop-up.
void ChatMenuSurface::mousePressEvent(QMouseEvent* event) { event->accept(); }

ChatMenuOverlay* ChatMenuOverlay::open(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  return window ? new ChatMenuOverlay(window) : nullptr;
}

ChatMenuOverlay::ChatMenuOverlay(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("ai-menu-overlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(window->rect());
  window->installEventFilter(this);
  show();
  raise();
  setFocus(Qt::PopupFocusReason);
}

void ChatMenuOverlay::closeWith(std::optional<QString> value) {
  if (closing_) return;
  closing_ = true;
  hide();
  deleteLater();
  if (auto closed = std::move(onClosed)) closed(std::move(value));
}

void ChatMenuOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  closeWith();
}

void ChatMenuOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeWith();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatMenuOverlay::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  closeWith();
}

bool ChatMenuOverlay::eventFilter(QObject* watched, QEvent* event) {
  // The pop-up's places were taken for this size of the window.
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Hide)) closeWith();
  return QWidget::eventFilter(watched, event);
}

ChatSelectRow::ChatSelectRow(QString label, bool selected, bool enabled, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), selected_(selected), enabled_(enabled) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setMinimumHeight(18);
}

void ChatSelectRow::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QColor ChatSelectRow::textColor() const {
  if (!enabled_) return QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).menuTextDisabled);
  return QColor::fromRgba(selected_ ? chromeOf(this).accent : ToolWindowPalette::of(themeOf(this)).selectText);
}

void ChatSelectRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(appFont(12));
  painter.setPen(textColor());
  painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, width()));
}

ChatMenuItem::ChatMenuItem(const QString& label, bool enabled, std::optional<bool> selected, std::function<void()> choose,
                           int sideMargin, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)), follows_(!selected) {
  setFixedHeight(34);
  setEnabled(enabled);
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  if (enabled) setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
  row_ = new ChatSelectRow(label, selected.value_or(false), enabled, this);
  layout->addWidget(row_);
}

void ChatMenuItem::choose() {
  if (isEnabled() && choose_) choose_();
}

void ChatMenuItem::follow() {
  if (follows_) row_->setSelected(hovered_ || hasFocus());
}

void ChatMenuItem::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  follow();
  QWidget::enterEvent(event);
}

void ChatMenuItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  follow();
  QWidget::leaveEvent(event);
}

void ChatMenuItem::focusInEvent(QFocusEvent* event) {
  follow();
  QWidget::focusInEvent(event);
}

void ChatMenuItem::focusOutEvent(QFocusEvent* event) {
  follow();
  QWidget::focusOutEvent(event);
}

void ChatMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
}

void ChatMenuItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    choose();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
