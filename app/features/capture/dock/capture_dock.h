#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/capture/dock_workspace.h"
#include "app/features/capture/dock/dock_tile.h"

class QHBoxLayout;
class QScrollArea;

namespace app {

class DockButton;

struct CaptureDockParams {
  DockWorkspace workspace;
  std::optional<QString> activeToolId;  // drawn selected
  bool configuring = false;
  std::function<void(const QString& id)> onItemTap;
  std::function<void(const QString& dragged, const QString& target)> onDrop;
  std::function<void()> onMore;
  // The user's binding of an action, as stored, or none.
  std::function<std::optional<QString>(const QString& actionId)> shortcutFor;
  bool nextStepEnabled = false;  // a tool window asked for this capture
};

// The ellipsis at the end of the workspace's items that toggles configuring; not compact, it
// shows how many catalogue items the dock leaves out.
class DockMoreButton : public DockTile {
  Q_OBJECT
 public:
  explicit DockMoreButton(QWidget* parent = nullptr);
  void set(bool compact, bool active, bool showLabels, int hiddenCount);
  int hiddenCount() const { return hiddenCount_; }
  bool isActive() const { return active_; }

 protected:
  void paintTile(QPainter& painter) override;

 private:
  bool compact_ = false;
  bool active_ = false;
  bool showLabels_ = true;
  int hiddenCount_ = 0;
  AppIcon icon_;
};

// The bar under the selection: the active workspace's items, the more button, undo and redo,
// then the fixed outputs. Its content is centred and scrolls sideways when wider than the bar.
// The glass behind it is the overlay's.
class CaptureDock : public QWidget {
  Q_OBJECT
 public:
  static double compactWidthFor(const DockWorkspace& workspace);
  static double normalWidthFor(const DockWorkspace& workspace);
  static int heightFor(bool compact) { return compact ? 43 : 86; }

  explicit CaptureDock(QWidget* parent = nullptr);

  void setParams(CaptureDockParams params);
  const CaptureDockParams& params() const { return params_; }
  DockButton* item(const QString& id) const;
  QList<DockButton*> workspaceItems() const;
  DockMoreButton* moreButton() const { return more_; }
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  void rebuild();
  void updateItems();

  CaptureDockParams params_;
  QScrollArea* scroll_;
  QWidget* row_ = nullptr;
  QList<DockButton*> workspaceItems_;
  QList<DockButton*> fixedItems_;
  DockMoreButton* more_ = nullptr;
  QStringList builtIds_;
  std::optional<bool> builtCompact_;
};

}  // namespace app
