#include "app/features/capture/dock/dock_tile.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace app {
namespace {

const QString kMimeType = QStringLiteral("application/x-tolvane-dock-item");
constexpr double kDragCopyOpacity = 0.75;

}  // namespace

std::optional<QString> DockTile::draggedId(const QMimeData* data) {
  if (!data || !data->hasFormat(kMimeType)) return std::nullopt;
  return QString::fromUtf8(data->data(kMimeType));
}

QMimeData* DockTile::dragData(const QString& id) {
  auto* data = new QMimeData;
  data->setData(kMimeType, id.toUtf8());
  return data;
}

DockTile::DockTile(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    startDrag();
  });
  connect(&controller_, &IconMotionController::valueChanged, this, qOverload<>(&QWidget::update));
}

void DockTile::setTileEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void DockTile::setDragId(std::optional<QString> id) {
  dragId_ = std::move(id);
  if (!dragId_) longPress_.stop();
}

void DockTile::setDropTarget(std::optional<QString> ownId, std::function<void(const QString&)> onAccept) {
  dropOwnId_ = std::move(ownId);
  onAccept_ = std::move(onAccept);
  setAcceptDrops(dropOwnId_.has_value());
  if (!dropOwnId_ && dropHovered_) {
    dropHovered_ = false;
    update();
  }
}

bool DockTile::acceptsDrop(const QString& id) const { return dropOwnId_ && id != *dropOwnId_; }

void DockTile::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (animates()) controller_.forward();
}

void DockTile::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (animates()) controller_.reverse();
}

void DockTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled_) return QWidget::mousePressEvent(event);
  pressed_ = true;
  longPressed_ = false;
  pressPos_ = event->position().toPoint();
  if (dragId_) longPress_.start();
  event->accept();
}

void DockTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  longPress_.stop();
  event->accept();
  if (longPressed_ || !enabled_ || !rect().contains(event->position().toPoint())) return;
  if (animates()) controller_.restartForward();
  // The tap may rebuild the dock around this tile; it goes later, never under its own handler.
  if (onTap_) onTap_();
}

void DockTile::startDrag() {
  if (!dragId_ || dragging_) return;
  pressed_ = false;
  QPixmap copy(size() * devicePixelRatioF());
  copy.setDevicePixelRatio(devicePixelRatioF());
  copy.fill(Qt::transparent);
  {
    QPainter p(&copy);
    p.setOpacity(kDragCopyOpacity);
    paintTile(p);
  }
  QPointer<DockTile> self(this);
  auto* drag = new QDrag(this);
  drag->setMimeData(dragData(*dragId_));
  drag->setPixmap(copy);
  drag->setHotSpot(pressPos_);  // the copy stays anchored where it was grabbed
  dragging_ = true;
  update();
  drag->exec(Qt::MoveAction);
  if (!self) return;
  dragging_ = false;
  update();
}

void DockTile::dragEnterEvent(QDragEnterEvent* event) {
  const std::optional<QString> id = draggedId(event->mimeData());
  if (!id || !acceptsDrop(*id)) return event->ignore();
  dropHovered_ = true;
  update();
  event->acceptProposedAction();
}

void DockTile::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  dropHovered_ = false;
  update();
}

void DockTile::dropEvent(QDropEvent* event) {
  dropHovered_ = false;
  update();
  const std::optional<QString> id = draggedId(event->mimeData());
  if (!id || !acceptsDrop(*id)) return event->ignore();
  event->acceptProposedAction();
  if (onAccept_) onAccept_(*id);
}

void DockTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!enabled_ || dragging_) p.setOpacity(kDisabledOpacity);
  paintTile(p);
}

}  // namespace app
