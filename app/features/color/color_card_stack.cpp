#include "app/features/color/color_card_stack.h"

#include <QApplication>
#include <QDrag>
#include <QMultiHash>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QVariantAnimation>

#include <cmath>

#include "app/shared/color_value_card/color_value_card.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"

namespace app {

namespace {

const QString kIndexMime = QStringLiteral("application/x-tolvane-color-card-index");
constexpr int kNameMaxWidth = 150;
constexpr int kGripSize = 18;

std::optional<int> draggedIndex(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(kIndexMime)) return std::nullopt;
  bool ok = false;
  const int index = mime->data(kIndexMime).toInt(&ok);
  return ok ? std::optional(index) : std::nullopt;
}

// One card of the grid: a drag source carrying its index and a drop target for the others.
class DraggableColorCard : public QWidget {
 public:
  DraggableColorCard(const ColorSample& sample, int index, const ColorCardStackHandlers& handlers, QWidget* parent)
      : QWidget(parent), sample_(sample), index_(index), handlers_(handlers) {
    setObjectName(QStringLiteral("color-card-drop-") + sample.id);
    setAcceptDrops(true);
    setFixedSize(ResponsiveColorGrid::kCardWidth, ResponsiveColorGrid::kCardHeight);
    ColorValueCardParams params;
    params.id = sample.id;
    params.colors = {sample.argb};
    params.onCopy = [this](const QString& value) {
      if (handlers_.onCopy) handlers_.onCopy(value);
    };
    params.onDelete = [this] {
      if (handlers_.onRemove) handlers_.onRemove(sample_);
    };
    params.swatchKeyPrefix = QStringLiteral("color-value-swatch");
    card_ = new ColorValueCard(std::move(params), this);
    card_->setGeometry(rect());
    watch(card_);
    for (QWidget* child : card_->findChildren<QWidget*>()) watch(child);
    highlight_ = new QVariantAnimation(this);
    highlight_->setDuration(120);
    connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      highlightLevel_ = v.toDouble();
      update();
    });
  }
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  const ColorSample& sample() const { return sample_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) pressAt_ = mapFromGlobal(mouse->globalPosition());
    } else if (event->type() == QEvent::MouseMove && pressAt_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if ((mapFromGlobal(mouse->globalPosition()) - *pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        const QPointF grabbed = *pressAt_;
        pressAt_.reset();
        startDrag(grabbed.toPoint());
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressAt_.reset();
    }
    return false;
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    const std::optional<int> dragged = draggedIndex(event->mimeData());
    if (!dragged || *dragged == index_) return event->ignore();
    event->acceptProposedAction();
    fadeHighlight(1);
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { fadeHighlight(0); }
  void dropEvent(QDropEvent* event) override {
    fadeHighlight(0);
    const std::optional<int> dragged = draggedIndex(event->mimeData());
    if (!dragged || *dragged == index_) return event->ignore();
    event->acceptProposedAction();
    if (const std::optional<int> to = ResponsiveColorGrid::dropIndex(*dragged, index_); to && handlers_.onReorder)
      handlers_.onReorder(*dragged, *to);
  }
  void paintEvent(QPaintEvent*) override {
    if (highlightLevel_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor accent = QColor::fromRgba(chromeOf(this).accent);
    accent.setAlphaF(float(accent.alphaF() * highlightLevel_));
    p.setPen(QPen(accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
  }

 private:
  void watch(QWidget* widget) {
    widget->installEventFilter(this);
    widget->setMouseTracking(false);
  }
  void fadeHighlight(double to) {
    highlight_->stop();
    highlight_->setStartValue(highlightLevel_);
    highlight_->setEndValue(to);
    highlight_->start();
  }
  void startDrag(QPoint grabbed) {
    auto* mime = new QMimeData;
    mime->setData(kIndexMime, QByteArray::number(index_));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(card_->grab());
    drag->setHotSpot(grabbed);
    auto* dim = new QGraphicsOpacityEffect(card_);
    dim->setOpacity(0.25);
    card_->setGraphicsEffect(dim);
    QPointer<ColorValueCard> card(card_);
    drag->exec(Qt::MoveAction);
    if (card) card->setGraphicsEffect(nullptr);
  }

  ColorSample sample_;
  int index_;
  const ColorCardStackHandlers& handlers_;
  ColorValueCard* card_;
  QVariantAnimation* highlight_;
  double highlightLevel_ = 0;
  std::optional<QPointF> pressAt_;
};

}  // namespace

// --- Name ---

EditablePaletteName::EditablePaletteName(std::function<void(const QString&)> onRename, QWidget* parent)
    : QWidget(parent), onRename_(std::move(onRename)) {
  setObjectName(QStringLiteral("color-palette-name"));
  setCursor(Qt::IBeamCursor);
  setFixedHeight(30);
}

QString EditablePaletteName::displayText() const { return QStringLiteral("%1  %2").arg(name_, QString::number(count_)); }

void EditablePaletteName::setName(const QString& name, int count) {
  const bool changed = name != name_;
  name_ = name;
  count_ = count;
  // While the user edits, a new name from the palette does not overwrite the field.
  if (field_ && changed && !editing_) field_->setText(name_);
  update();
}

void EditablePaletteName::startEditing() {
  if (editing_) return;
  if (!field_) {
    field_ = new QLineEdit(name_, this);
    field_->setObjectName(QStringLiteral("color-palette-name-field"));
    field_->setFrame(false);
    field_->setFont(appFont(12, 700));
    field_->setFixedHeight(30);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, &EditablePaletteName::commit);
  }
  editing_ = true;
  field_->setGeometry(rect());
  field_->show();
  field_->setFocus(Qt::MouseFocusReason);
  update();
}

void EditablePaletteName::commit() {
  if (!editing_) return;
  editing_ = false;
  const QString text = field_->text();
  field_->hide();
  update();
  if (onRename_) onRename_(text);
}

bool EditablePaletteName::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::FocusOut) commit();
  return false;
}

void EditablePaletteName::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) startEditing();
}

void EditablePaletteName::paintEvent(QPaintEvent*) {
  if (editing_) return;
  QPainter p(this);
  const QFont font = appFont(12, 700);
  p.setFont(font);
  // The tool window's strong title colour: the chrome's light label vanished on the light look.
  p.setPen(QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).tabTitleStrong));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(displayText(), Qt::ElideRight, width()));
}

// --- Grid ---

ResponsiveColorGrid::ResponsiveColorGrid(const ColorCardStackHandlers& handlers, QWidget* parent)
    : QWidget(parent), handlers_(handlers) {
  setObjectName(QStringLiteral("color-palette-card-grid"));
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->setWidget(content_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { realizeVisibleCards(); });
  // The viewport takes its size after the grid's (also once a hidden grid is shown).
  scroll_->viewport()->installEventFilter(this);
}

bool ResponsiveColorGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) realizeVisibleCards();
  return QWidget::eventFilter(watched, event);
}

int ResponsiveColorGrid::columnsFor(double width, int count) {
  const int columns = int(std::floor((width + kGap) / (kCardWidth + kGap)));
  return std::clamp(columns, 1, std::max(1, count));
}

double ResponsiveColorGrid::contentWidthFor(double width, int columns) {
  return std::max(width, double(columns * kCardWidth + (columns - 1) * kGap));
}

std::optional<int> ResponsiveColorGrid::dropIndex(int dragged, int target) {
  const int to = dragged < target ? target - 1 : target;
  return to == dragged ? std::nullopt : std::optional(to);
}

void ResponsiveColorGrid::setSamples(const QList<ColorSample>& samples) {
  if (samples == samples_ && (samples_.isEmpty() || !cards_.empty())) return;
  samples_ = samples;
  realizeVisibleCards();
}

QList<QWidget*> ResponsiveColorGrid::cards() const {
  QList<QWidget*> out;
  out.reserve(qsizetype(cards_.size()));
  for (const auto& [index, card] : cards_) out.append(card);
  return out;
}

std::pair<int, int> ResponsiveColorGrid::visibleRange(int columns) const {
  // The rows in the viewport and one more on each side, so a small scroll shows ready cards.
  const int rowHeight = kCardHeight + kGap;
  const int top = scroll_->verticalScrollBar()->value();
  const int firstRow = std::max(0, top / rowHeight - 1);
  const int lastRow = (top + scroll_->viewport()->height()) / rowHeight + 1;
  const int count = int(samples_.size());
  return {std::min(count, firstRow * columns), std::min(count, (lastRow + 1) * columns)};
}

void ResponsiveColorGrid::realizeVisibleCards() {
  const double width = scroll_->viewport()->width();
  const int count = int(samples_.size());
  const int columns = columnsFor(width, count);
  const int rows = (count + columns - 1) / columns;
  content_->resize(int(contentWidthFor(width, columns)), std::max(0, rows * (kCardHeight + kGap) - kGap));
  // Cards move with their colours; a card that goes is deleted later, as the change may come from
  // its own drop or delete button.
  QMultiHash<QString, DraggableColorCard*> previous;
  for (const auto& [index, widget] : cards_) {
    auto* card = static_cast<DraggableColorCard*>(widget);
    previous.insert(card->sample().id, card);
  }
  cards_.clear();
  const auto [first, last] = visibleRange(columns);
  for (int i = first; i < last; ++i) {
    DraggableColorCard* card = nullptr;
    for (auto it = previous.find(samples_[i].id); it != previous.end() && it.key() == samples_[i].id; ++it) {
      if ((*it)->sample() == samples_[i]) {
        card = *it;
        previous.erase(it);
        break;
      }
    }
    if (!card) card = new DraggableColorCard(samples_[i], i, handlers_, content_);
    card->setIndex(i);
    card->move((i % columns) * (kCardWidth + kGap), (i / columns) * (kCardHeight + kGap));
    card->show();
    cards_.emplace(i, card);
  }
  for (DraggableColorCard* gone : std::as_const(previous)) {
    gone->hide();
    gone->deleteLater();
  }
}

void ResponsiveColorGrid::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  realizeVisibleCards();
}

// --- Stack ---

ColorCardStack::ColorCardStack(ColorCardStackHandlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
  setObjectName(QStringLiteral("color-card-stack"));
  name_ = new EditablePaletteName(
      [this](const QString& name) {
        if (handlers_.onRename) handlers_.onRename(name);
      },
      this);
  grid_ = new ResponsiveColorGrid(handlers_, this);
  empty_ = new ToolWindowEmptyState(96, this);
  auto* grip = new QSizeGrip(this);
  grip->setObjectName(QStringLiteral("color-palette-resize-handle"));
  grip->setFixedSize(kGripSize, kGripSize);
  grip_ = grip;
}

void ColorCardStack::setPalette(const QString& name, const QList<ColorSample>& samples) {
  name_->setName(name, int(samples.size()));
  grid_->setVisible(!samples.isEmpty());
  empty_->setVisible(samples.isEmpty());
  grid_->setSamples(samples);
  layoutChildren();
}

void ColorCardStack::layoutChildren() {
  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  name_->setGeometry(inner.left(), inner.top() + (kHeaderHeight - name_->height()) / 2,
                     std::min(kNameMaxWidth, inner.width()), name_->height());
  const QRect body(inner.left(), inner.top() + kHeaderHeight, inner.width(), std::max(0, inner.height() - kHeaderHeight));
  grid_->setGeometry(body);
  const QSize emptySize = empty_->sizeHint();
  empty_->setGeometry(QRect(QPoint(body.center().x() - emptySize.width() / 2, body.center().y() - emptySize.height() / 2), emptySize));
  grip_->move(width() - kGripSize, height() - kGripSize);
  grip_->raise();
}

void ColorCardStack::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ColorCardStack::mousePressEvent(QMouseEvent* event) {
  // A drag that starts on the header; the palette page passes a handler that does nothing.
  if (event->position().y() < kPadding + kHeaderHeight && handlers_.onWindowDrag) handlers_.onWindowDrag(QPointF(0, 0));
}

}  // namespace app
