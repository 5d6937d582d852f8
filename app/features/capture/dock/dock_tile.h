#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shared/widgets/animated_app_icon.h"

class QMimeData;

namespace app {

// What dock items, the more button and the popover's cards share: the glyph's motion on hover
// and tap, the tap itself, and, when asked, a drag started by a long press and dropped ids.
class DockTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLongPressMs = 500;
  static constexpr double kDisabledOpacity = 0.45;

  // The item id a drag carries, or none for data that is not a dock item.
  static std::optional<QString> draggedId(const QMimeData* data);
  static QMimeData* dragData(const QString& id);

  explicit DockTile(QWidget* parent = nullptr);

  void setMotion(AppIconMotion motion) { motion_ = motion; }
  void setTileEnabled(bool enabled);
  bool tileEnabled() const { return enabled_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  // A long press starts a drag carrying `id`; none: the tile cannot be dragged.
  void setDragId(std::optional<QString> id);
  // Takes dropped ids other than `ownId`; none: the tile is no drop target.
  void setDropTarget(std::optional<QString> ownId, std::function<void(const QString& dropped)> onAccept);

  double motionValue() const { return controller_.value(); }
  bool isDragging() const { return dragging_; }
  bool isDropHovered() const { return dropHovered_; }
  // Whether a drag of `id` would be taken here.
  bool acceptsDrop(const QString& id) const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The tile's look at full opacity; the base dims it while disabled or dragged.
  virtual void paintTile(QPainter& painter) = 0;
  void paintEvent(QPaintEvent* event) override;

 private:
  void startDrag();
  bool animates() const { return enabled_ && motion_ != AppIconMotion::none; }

  IconMotionController controller_;
  AppIconMotion motion_ = AppIconMotion::none;
  bool enabled_ = true;
  std::function<void()> onTap_;
  std::optional<QString> dragId_;
  std::optional<QString> dropOwnId_;
  std::function<void(const QString&)> onAccept_;
  QTimer longPress_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool longPressed_ = false;
  bool dragging_ = false;
  bool dropHovered_ = false;
};

}  // namespace app
