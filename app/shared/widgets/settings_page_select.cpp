#include "app/shared/widgets/settings_page_select.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr int kFieldPadX = 9;
constexpr int kItemPadX = 12;
constexpr int kMenuPadY = 4;
// The look's colours: a fixed dark field would be a black box in the light look.
QColor fieldFill(const QWidget* w) { return QColor::fromRgba(colorsOf(w).bg.muted); }
QColor menuFill(const QWidget* w) { return QColor::fromRgba(colorsOf(w).bg.elevated); }
QColor edgeColor(const QWidget* w) { return QColor::fromRgba(colorsOf(w).border.normal); }
QColor labelInk(const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.body); }
QColor disabledInk(const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.hint); }

// One entry of the open menu.
class SelectMenuItem : public QWidget {
 public:
  SelectMenuItem(const SettingsPageSelectEntry& entry, bool current, QWidget* parent)
      : QWidget(parent), entry_(entry), current_(current) {
    setObjectName(SettingsPageSelect::itemKey(entry.value));
    setFixedHeight(SettingsPageSelect::kItemHeight);
    setAccessibleName(entry.label);
    setFocusPolicy(entry.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(entry.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (entry.leading) {
      leading_ = entry.leading(this);
      if (leading_) leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
  }
  const SettingsPageSelectEntry& entry() const { return entry_; }
  QColor labelColor() const {
    if (!entry_.enabled) return disabledInk(this);
    return current_ ? QColor::fromRgba(controlsOf(this).accent) : labelInk(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (!leading_) return;
    const QSize hint = leading_->sizeHint();
    leading_->setGeometry(kItemPadX, (height() - hint.height()) / 2, hint.width(), hint.height());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int left = kItemPadX + (leading_ ? leading_->sizeHint().width() + 8 : 0);
    const QRect text(left, 0, std::max(0, width() - left - kItemPadX), height());
    painter.setFont(appFont(12));
    painter.setPen(labelColor());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(entry_.label, Qt::ElideRight, text.width()));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (entry_.enabled && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      AppModalRoute::closeWith(this, entry_.value);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (entry_.enabled && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                           event->key() == Qt::Key_Space)) {
      AppModalRoute::closeWith(this, entry_.value);
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  SettingsPageSelectEntry entry_;
  bool current_;
  QWidget* leading_ = nullptr;
};

// The menu's surface: dark rounded card with a hairline border, entries in a scrolling list.
class SelectMenu : public QWidget {
 public:
  SelectMenu(const QList<SettingsPageSelectEntry>& entries, const QString& value) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("settings-page-select-menu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, kMenuPadY, 0, kMenuPadY);
    column->setSpacing(0);
    for (const SettingsPageSelectEntry& entry : entries) {
      auto* item = new SelectMenuItem(entry, entry.value == value, list);
      items_ << item;
      column->addWidget(item);
    }
    scroll_->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the menu's fill shows through
    layout->addWidget(scroll_);
    value_ = value;
  }
  int contentHeight() const { return int(items_.size()) * SettingsPageSelect::kItemHeight + 2 * kMenuPadY + 2; }
  QScrollArea* scroll() const { return scroll_; }
  // Brings the first item with the control's value into view and gives it the focus.
  void revealCurrent() {
    for (SelectMenuItem* item : items_) {
      if (item->entry().value != value_) continue;
      scroll_->ensureWidgetVisible(item, 0, 0);
      if (item->entry().enabled) item->setFocus(Qt::PopupFocusReason);
      return;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(menuFill(this));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(QPen(edgeColor(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Up and down move among the enabled entries.
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
      QWidget::keyPressEvent(event);
      return;
    }
    const int step = event->key() == Qt::Key_Down ? 1 : -1;
    int index = int(items_.indexOf(static_cast<SelectMenuItem*>(focusWidget())));
    for (int i = 0; i < items_.size(); ++i) {
      index = index < 0 ? (step > 0 ? 0 : int(items_.size()) - 1) : int((index + step + items_.size()) % items_.size());
      if (items_[index]->entry().enabled) {
        items_[index]->setFocus(Qt::TabFocusReason);
        scroll_->ensureWidgetVisible(items_[index], 0, 0);
        return;
      }
    }
  }

 private:
  QScrollArea* scroll_;
  QList<SelectMenuItem*> items_;
  QString value_;
};

}  // namespace

SettingsPageSelect::SettingsPageSelect(QString value, QList<SettingsPageSelectEntry> entries,
                                       std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), entries_(std::move(entries)), onChanged_(std::move(onChanged)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kFieldHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  markAccessibleButton(this);
  rebuildLeading();
}

void SettingsPageSelect::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  rebuildLeading();
}

void SettingsPageSelect::setEntries(QList<SettingsPageSelectEntry> entries) {
  entries_ = std::move(entries);
  rebuildLeading();
}

const SettingsPageSelectEntry* SettingsPageSelect::currentEntry() const {
  for (const SettingsPageSelectEntry& entry : entries_) {
    if (entry.value == value_) return &entry;
  }
  return nullptr;
}

QString SettingsPageSelect::fieldLabel() const {
  const SettingsPageSelectEntry* entry = currentEntry();
  return entry ? entry->label : value_;
}

bool SettingsPageSelect::isMenuOpen() const { return menuOpen_; }

void SettingsPageSelect::rebuildLeading() {
  delete leading_;
  leading_ = nullptr;
  const SettingsPageSelectEntry* entry = currentEntry();
  if (entry && entry->leading) {
    leading_ = entry->leading(this);
    if (leading_) {
      leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
      leading_->show();
    }
  }
  setAccessibleName(fieldLabel());
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

QSize SettingsPageSelect::sizeHint() const {
  const QFontMetrics metrics(appFont(12));
  int w = kFieldPadX * 2 + metrics.horizontalAdvance(fieldLabel()) + 8 + 16 + 1;
  if (leading_) w += leading_->sizeHint().width() + 8;
  return {w, kFieldHeight};
}

QSize SettingsPageSelect::minimumSizeHint() const {
  return {kFieldPadX * 2 + 8 + 16 + (leading_ ? leading_->sizeHint().width() + 8 : 0), kFieldHeight};
}

QRect SettingsPageSelect::labelRect() const {
  const int left = kFieldPadX + (leading_ ? leading_->sizeHint().width() + 8 : 0);
  const int right = width() - kFieldPadX - 16 - 8;
  return QRect(left, 0, std::max(0, right - left), height());
}

void SettingsPageSelect::resizeEvent(QResizeEvent*) {
  if (!leading_) return;
  const QSize hint = leading_->sizeHint();
  leading_->setGeometry(kFieldPadX, (height() - hint.height()) / 2, hint.width(), hint.height());
}

void SettingsPageSelect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(edgeColor(this), 1));
  painter.setBrush(fieldFill(this));
  painter.drawRoundedRect(box, 7, 7);
  const QRect text = labelRect();
  painter.setFont(appFont(12));
  painter.setPen(labelInk(this));
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(fieldLabel(), Qt::ElideRight, text.width()));
  const QColor chevron = QColor::fromRgba(colorsOf(this).icon.normal);
  paintGlyph(painter, AppGlyph::expandMore, QRectF(width() - kFieldPadX - 16, (height() - 16) / 2.0, 16, 16), chevron);
  paintFocusRing(painter, this, QRectF(rect()), 7);
}

QFuture<void> SettingsPageSelect::openMenu() {
  auto* menu = new SelectMenu(entries_, value_);
  AppModalOptions options;
  options.barrierColor = Qt::transparent;
  const QPointer<SettingsPageSelect> self(this);
  options.place = [self, menu](const QSize& overlay, QWidget*) {
    if (!self) return QRect();
    const QWidget* route = menu->parentWidget();
    const QRect field(self->mapTo(route->window(), QPoint(0, 0)) - route->mapTo(route->window(), QPoint(0, 0)),
                      self->size());
    const int h = std::min({menu->contentHeight(), kMenuMaxHeight, std::max(0, overlay.height() - 2 * kMenuGap)});
    QRect rect(field.left(), field.bottom() + 1 + kMenuGap, field.width(), h);
    // A menu that would leave the window is moved back inside it.
    if (rect.bottom() >= overlay.height()) rect.moveBottom(overlay.height() - 1 - kMenuGap);
    if (rect.right() >= overlay.width()) rect.moveRight(overlay.width() - 1);
    if (rect.left() < 0) rect.moveLeft(0);
    if (rect.top() < 0) rect.moveTop(0);
    return rect;
  };
  menuOpen_ = true;
  QFuture<std::optional<QString>> picked = showAppModal<QString>(this, menu, std::move(options));
  if (AppModalRoute::of(menu)) menu->revealCurrent();
  return picked.then([self](std::optional<QString> value) {
    if (!self) return;
    self->menuOpen_ = false;
    if (value && self->onChanged_) {
      auto callback = self->onChanged_;
      callback(*value);
    }
  });
}

void SettingsPageSelect::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SettingsPageSelect::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !menuOpen_) openMenu();
}

void SettingsPageSelect::keyPressEvent(QKeyEvent* event) {
  if (!menuOpen_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    openMenu();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
