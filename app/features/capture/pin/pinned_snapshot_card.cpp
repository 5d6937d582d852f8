#include "app/features/capture/pin/pinned_snapshot_card.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/soft_shadow.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kGlowMargin = 28;

QColor accentAt(QRgb color, double alpha) {
  QColor c = QColor::fromRgba(color);
  c.setAlphaF(float(alpha));
  return c;
}

// The accent glow around the card, behind it and deaf to the pointer.
class CardGlow : public QWidget {
 public:
  explicit CardGlow(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void set(const QRectF& card, bool active) {
    card_ = card;
    active_ = active;
    setGeometry(card.toAlignedRect().adjusted(-kGlowMargin, -kGlowMargin, kGlowMargin, kGlowMargin));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF local = card_.translated(-QPointF(geometry().topLeft()));
    const QRgb accent = chromeOf(this).accent;
    const double blur = active_ ? 16 : 10;
    const double spread = active_ ? 1 : 0.5;
    shadow_.paint(p, local.adjusted(-spread, -spread, spread, spread), 0,
                             accentAt(accent, active_ ? 0.53 : 0.33), QPointF(0, 0), blur);
  }

 private:
  QRectF card_;
  bool active_ = false;
  BoxShadowPainter shadow_;
};

}  // namespace

PinnedSnapshotCard::PinnedSnapshotCard(PinnedSnapshotCardActions actions, QWidget* page)
    : QWidget(page), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("pinned-snapshot-card"));
  setMouseTracking(true);
  glow_ = new CardGlow(page);
}

PinnedSnapshotCard::~PinnedSnapshotCard() { delete glow_; }

QRectF PinnedSnapshotCard::handleRect() const {
  const QPointF corner = cardRect_.bottomRight() + QPointF(kHandleOutset, kHandleOutset);
  return {corner - QPointF(kHandleTouch, kHandleTouch), QSizeF(kHandleTouch, kHandleTouch)};
}

QPointF PinnedSnapshotCard::origin() const { return cardRect_.topLeft(); }

void PinnedSnapshotCard::present(const QImage& desktop, QSizeF pageSize, const PinnedSnapshot& snapshot, bool active) {
  desktop_ = desktop;
  pageSize_ = pageSize;
  sourceRect_ = snapshot.sourceRect;
  cardRect_ = snapshot.cardRect;
  active_ = active;
  setGeometry(cardRect_.toAlignedRect().adjusted(0, 0, kHandleOutset, kHandleOutset));
  // The pointer is the card's over the card and the handle only.
  QRegion input(cardRect_.toAlignedRect().translated(-geometry().topLeft()));
  if (active_) input += handleRect().toAlignedRect().translated(-geometry().topLeft());
  setMask(input);
  static_cast<CardGlow*>(glow_.data())->set(cardRect_, active_);
  glow_->show();
  glow_->stackUnder(this);
  QWidget::show();
  raise();
  glow_->stackUnder(this);
  update();
}

void PinnedSnapshotCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF card(QPointF(0, 0), cardRect_.size());
  if (!desktop_.isNull() && pageSize_.width() > 0 && pageSize_.height() > 0) {
    // The pinned region of the desktop, stretched to the card.
    const double sx = desktop_.width() / pageSize_.width();
    const double sy = desktop_.height() / pageSize_.height();
    const QRectF source(sourceRect_.left() * sx, sourceRect_.top() * sy, std::max(1.0, sourceRect_.width()) * sx,
                        std::max(1.0, sourceRect_.height()) * sy);
    p.drawImage(card, desktop_, source);
  }
  p.setRenderHint(QPainter::Antialiasing);
  const QRgb accent = chromeOf(this).accent;
  p.setPen(QPen(QColor::fromRgba(accent), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(card.adjusted(0.75, 0.75, -0.75, -0.75));
  if (!active_) return;
  const QPointF centre = handleRect().center() - QPointF(geometry().topLeft());
  const double r = kHandleDot / 2.0;
  QPainterPath dot;
  dot.addEllipse(centre, r, r);
  BoxShadowPainter().paint(p, QRectF(centre - QPointF(r, r), QSizeF(kHandleDot, kHandleDot)), r,
                           accentAt(accent, 0.53), QPointF(0, 0), 8);
  p.fillPath(dot, QColor::fromRgba(accent));
  p.setPen(QPen(Qt::white, 1.5));
  p.drawPath(dot);
}

void PinnedSnapshotCard::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    if (actions_.openMenu) actions_.openMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  pressGlobal_ = lastGlobal_ = event->globalPosition();
  const QPointF inPage = event->position() + QPointF(geometry().topLeft());
  if (active_ && handleRect().contains(inPage)) {
    drag_ = Drag::resizing;
    if (actions_.activate) actions_.activate();
    return;
  }
  drag_ = Drag::pending;
}

void PinnedSnapshotCard::mouseMoveEvent(QMouseEvent* event) {
  const QPointF inPage = event->position() + QPointF(geometry().topLeft());
  setCursor(active_ && handleRect().contains(inPage) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  if (drag_ == Drag::none) return;
  const QPointF global = event->globalPosition();
  if (drag_ == Drag::pending) {
    if ((global - pressGlobal_).manhattanLength() < QApplication::startDragDistance()) return;
    drag_ = Drag::moving;
    if (actions_.activate) actions_.activate();
  }
  const QPointF delta = global - lastGlobal_;
  lastGlobal_ = global;
  if (drag_ == Drag::moving && actions_.move) actions_.move(delta);
  if (drag_ == Drag::resizing && actions_.resize) actions_.resize(delta);
}

void PinnedSnapshotCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool click = drag_ == Drag::pending;
  drag_ = Drag::none;
  if (click && actions_.activate) actions_.activate();
}

void PinnedSnapshotCard::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_ = Drag::none;
  if (actions_.unpin) actions_.unpin();
}

void PinnedSnapshotCard::leaveEvent(QEvent*) {
  if (drag_ != Drag::none) return;  // a drag that outruns the card keeps it
  if (actions_.deactivate) actions_.deactivate();
}

}  // namespace app
