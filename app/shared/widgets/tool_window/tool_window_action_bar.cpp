#include "app/shared/widgets/tool_window/tool_window_action_bar.h"

#include <QPainter>

#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kSeparatorWidth = 9;
constexpr int kTextWidth = 38;
constexpr int kIconWidth = 34;
constexpr int kButtonHeight = 30;

int widthOf(const ToolWindowActionItem& item) {
  if (item.separator) return kSeparatorWidth;
  return item.text ? kTextWidth : kIconWidth;
}

class SeparatorItem : public QWidget {
 public:
  explicit SeparatorItem(QWidget* parent) : QWidget(parent) { setFixedSize(kSeparatorWidth, 32); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(4, 7, 1, 18), QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).actionSeparator));
  }
};

class TextItem : public QWidget {
 public:
  TextItem(QString text, std::optional<QColor> color, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), color_(color) {
    setFixedSize(kTextWidth, kButtonHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(appFont(10));
    p.setPen(color_.value_or(QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).actionLabel)));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  std::optional<QColor> color_;
};

}  // namespace

ToolWindowActionBar::ToolWindowActionBar(std::vector<ToolWindowActionItem> items, QWidget* parent)
    : QWidget(parent), row_(new QWidget(this)) {
  setItems(std::move(items));
}

double ToolWindowActionBar::widthFor(const std::vector<ToolWindowActionItem>& items) {
  double width = 0;
  for (const ToolWindowActionItem& item : items) width += widthOf(item);
  return width;
}

void ToolWindowActionBar::setItems(std::vector<ToolWindowActionItem> items) {
  items_ = std::move(items);
  rebuild();
}

QSize ToolWindowActionBar::sizeHint() const { return {int(widthFor(items_)), 32}; }

QWidget* ToolWindowActionBar::buildItem(const ToolWindowActionItem& item) {
  if (item.separator) {
    auto* separator = new SeparatorItem(row_);
    separator->setObjectName(QStringLiteral("tool-window-action-") + item.id);
    return separator;
  }
  if (item.text) return new TextItem(*item.text, item.color, row_);
  const AppTheme& theme = themeOf(this);
  const ThemeControls controls = appThemeControls(theme);
  AnimatedIconButtonParams params;
  params.icon = item.icon;
  params.tooltip = item.label;  // the tooltip and accessible name, unless the entry gives its own tooltip
  params.motion = item.motion;
  params.width = kIconWidth;
  params.height = kButtonHeight;
  params.iconSize = 17;
  params.borderRadius = 6;
  if (item.enabled) {
    params.color = item.color ? *item.color : QColor::fromRgba(item.selected ? controls.accent : controls.neutral);
    params.hoverColor = QColor::fromRgba(ToolWindowPalette::of(theme).buttonHover);
    params.onPressed = item.onPressed;
  } else {
    params.color = QColor::fromRgba(controls.disabled);
    params.hoverColor = QColor(Qt::transparent);
  }
  auto* button = new AnimatedIconButton(std::move(params), row_);
  button->setObjectName(QStringLiteral("tool-window-action-") + item.id);
  if (item.tooltip) button->setToolTip(*item.tooltip);
  return button;
}

void ToolWindowActionBar::rebuild() {
  qDeleteAll(row_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  int x = 0;
  for (const ToolWindowActionItem& item : items_) {
    QWidget* widget = buildItem(item);
    const int width = widthOf(item);
    widget->setGeometry(x, 0, width, item.separator ? 32 : kButtonHeight);
    widget->show();
    x += width;
  }
  row_->resize(x, 32);
  place();
}

void ToolWindowActionBar::place() {
  // Right-aligned when too narrow: the last entries stay in view.
  const int overflow = std::max(0, row_->width() - width());
  row_->move(-overflow, std::max(0, (height() - 32) / 2));
}

void ToolWindowActionBar::resizeEvent(QResizeEvent*) { place(); }

bool ToolWindowActionBar::event(QEvent* event) {
  // The entries take the new theme's colours; rebuilt later, as the change is still reaching them.
  if (event->type() == ViewEnvironment::changedEventType()) QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  return QWidget::event(event);
}

}  // namespace app
