#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/features/capture/pin/pinned_snapshot.h"

namespace app {

// What the card tells its page.
struct PinnedSnapshotCardActions {
  std::function<void()> activate;
  std::function<void()> deactivate;
  std::function<void()> unpin;
  std::function<void(QPoint globalPosition)> openMenu;
  std::function<void(QPointF offset)> move;
  std::function<void(QPointF offset)> resize;
};

// The floating card of a pinned region: the frozen desktop's region stretched to the card, an
// accent border and glow, and while active a resize handle at the bottom-right corner. It takes
// every pointer event over it; its glow (a sibling behind it) takes none.
class PinnedSnapshotCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHandleTouch = 18;
  static constexpr int kHandleOutset = 6;
  static constexpr int kHandleDot = 9;

  PinnedSnapshotCard(PinnedSnapshotCardActions actions, QWidget* page);
  ~PinnedSnapshotCard() override;

  // The desktop (at the page's size), the pinned region and the card's place, all in page units.
  void present(const QImage& desktop, QSizeF pageSize, const PinnedSnapshot& snapshot, bool active);
  bool isActive() const { return active_; }
  QRectF cardRect() const { return cardRect_; }
  // The handle's touch area in page coordinates.
  QRectF handleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { none, pending, moving, resizing };
  QPointF origin() const;

  PinnedSnapshotCardActions actions_;
  QPointer<QWidget> glow_;
  QImage desktop_;
  QSizeF pageSize_;
  QRectF sourceRect_;
  QRectF cardRect_;
  bool active_ = false;
  Drag drag_ = Drag::none;
  QPointF pressGlobal_;
  QPointF lastGlobal_;
};

}  // namespace app
