#include "app/shared/widgets/tool_window/tool_window_select.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/see_through_window.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kPadding = 9;
constexpr int kArrowGap = 8;
constexpr int kArrowSize = 16;

ToolWindowPalette paletteOf(const QWidget* widget) { return ToolWindowPalette::of(themeOf(widget)); }

// One menu row: the entry's label, in the accent colour when it is the current value.
class MenuItem : public QWidget {
 public:
  MenuItem(const ToolWindowSelectEntry& entry, bool current, std::function<void()> choose, QWidget* parent)
      : QWidget(parent), label_(entry.label), current_(current), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("tool-window-select-") + entry.value);
    setFixedHeight(ToolWindowSelect::kItemHeight);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(appFont(12));
    p.setPen(QColor::fromRgba(current_ ? controlsOf(this).accent : paletteOf(this).selectText));
    const QRect box = rect().adjusted(12, 0, -12, 0);
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(label_, Qt::ElideRight, box.width()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint())) choose_();
  }

 private:
  QString label_;
  bool current_;
  std::function<void()> choose_;
};

// The open menu: a rounded surface, its rows scrolled when it may not grow tall enough.
class SelectMenu : public QWidget {
 public:
  SelectMenu(double opacity, QWidget* parent)
      : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), seeThrough_(this), opacity_(opacity) {
    setAttribute(Qt::WA_DeleteOnClose);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ToolWindowPalette palette = paletteOf(this);
    p.setPen(QPen(QColor::fromRgba(palette.menuBorder), 1));
    p.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(palette.menuFill), opacity_));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  void resizeEvent(QResizeEvent*) override { seeThrough_.fitShape(QRectF(rect()), 8); }

 private:
  SeeThroughWindow seeThrough_;
  double opacity_;
};

}  // namespace

ToolWindowSelect::ToolWindowSelect(QString value, std::vector<ToolWindowSelectEntry> entries, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), entries_(std::move(entries)) {
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ToolWindowSelect::setValue(QString value) {
  value_ = std::move(value);
  updateGeometry();
  update();
}

void ToolWindowSelect::setEntries(std::vector<ToolWindowSelectEntry> entries) {
  entries_ = std::move(entries);
  updateGeometry();
  update();
}

void ToolWindowSelect::setControlWidth(std::optional<int> width) {
  width_ = width;
  if (width) setFixedWidth(*width);
  else {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
  updateGeometry();
}

QString ToolWindowSelect::displayText() const {
  for (const ToolWindowSelectEntry& entry : entries_)
    if (entry.value == value_) return entry.label;
  return value_;
}

QSize ToolWindowSelect::sizeHint() const {
  if (width_) return {*width_, kHeight};
  const int text = QFontMetrics(appFont(12)).horizontalAdvance(displayText());
  return {kPadding + text + kArrowGap + kArrowSize + kPadding, kHeight};
}

QSize ToolWindowSelect::minimumSizeHint() const {
  return {width_.value_or(kPadding + kArrowGap + kArrowSize + kPadding), kHeight};
}

bool ToolWindowSelect::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType()) update();
  return QWidget::event(event);
}

void ToolWindowSelect::paintEvent(QPaintEvent*) {
  const ToolWindowPalette palette = paletteOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(palette.selectBorder), 1));
  p.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(palette.selectFill), toolWindowEffectiveOpacity(this)));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  const QRect arrow(width() - kPadding - kArrowSize, (height() - kArrowSize) / 2, kArrowSize, kArrowSize);
  const QRect text(kPadding, 0, std::max(0, arrow.left() - kArrowGap - kPadding), height());
  p.setFont(appFont(12));
  p.setPen(QColor::fromRgba(palette.selectText));
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(displayText(), Qt::ElideRight, text.width()));
  AppIcon(AppGlyph::expandMore).paint(p, QRectF(arrow), QColor::fromRgba(palette.selectArrow));
}

void ToolWindowSelect::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) showMenu();
}

void ToolWindowSelect::showMenu() {
  if (menu_) return;
  auto* menu = new SelectMenu(toolWindowEffectiveOpacity(this), this);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);
  for (const ToolWindowSelectEntry& entry : entries_) {
    const QString value = entry.value;
    column->addWidget(new MenuItem(entry, entry.value == value_, [this, menu, value] {
      menu->close();
      emit changed(value);
    }, rows));
  }
  auto* scroll = new QScrollArea(menu);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  scroll->setWidget(rows);
  auto* layout = new QVBoxLayout(menu);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(scroll);
  const int natural = int(entries_.size()) * kItemHeight + 8 + 2;
  const int height = menuMaxHeight_ ? std::min(natural, *menuMaxHeight_) : natural;
  menu->setFixedSize(width(), height);
  menu->move(mapToGlobal(QPoint(0, this->height() + kMenuGap)));
  menu_ = menu;
  menu->show();
}

}  // namespace app
