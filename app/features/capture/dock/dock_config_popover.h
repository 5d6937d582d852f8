#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QScrollArea;

namespace app {

class DockWorkspaceController;

struct DockConfigPopoverParams {
  std::function<void(const QString& message, bool error)> showToast;
  std::function<void()> onDragStart;
  std::function<void(QPointF delta)> onDragUpdate;
  std::function<void()> onDragEnd;
};

// The dock's configuration panel: presets, the items the dock leaves out, the workspace's
// switches, and save, save as and delete. It edits the workspaces through their controller and is
// moved by its header. The glass behind it is the overlay's.
class DockConfigPopover : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardsMaxHeight = 170;

  DockConfigPopover(DockWorkspaceController& workspaces, DockConfigPopoverParams params, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  QCoro::Task<void> save();
  QCoro::Task<void> saveAs();
  QCoro::Task<void> deleteActive();

 signals:
  // The content changed: the popover's height for its width may have too.
  void contentChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  int cardsHeightFor(int width) const;
  void toast(const QString& message, bool error);

  DockWorkspaceController& workspaces_;
  DockConfigPopoverParams params_;
  QWidget* presets_ = nullptr;
  QScrollArea* cardsScroll_ = nullptr;
  QWidget* cards_ = nullptr;
  QWidget* footer_ = nullptr;
};

}  // namespace app
