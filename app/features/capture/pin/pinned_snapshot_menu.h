#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/capture/pin/pinned_snapshot.h"

namespace app {

// The card's context menu: "编辑", "复制" and "取消", 148 wide at a corner of the caller's, over
// the whole window. It closes with a choice, or without one on Escape or a press outside it.
class PinnedSnapshotMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 34;
  static constexpr int kPadding = 8;

  using Done = std::function<void(std::optional<PinnedSnapshotMenuAction>)>;
  // Shown at `corner` in the coordinates of `area`.
  PinnedSnapshotMenu(QWidget* area, QPointF corner, Done done);
  ~PinnedSnapshotMenu() override;

  QWidget* item(PinnedSnapshotMenuAction action) const;
  void choose(std::optional<PinnedSnapshotMenuAction> action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Done done_;
  QList<QWidget*> items_;
  bool finished_ = false;
};

}  // namespace app
