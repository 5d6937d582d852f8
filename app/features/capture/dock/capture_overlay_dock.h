#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/features/capture/dock/capture_overlay_layout.h"

class QWidget;

namespace app {

class CaptureDock;
class DockConfigPopover;
class DockWidthGrip;
class DockWorkspaceController;
class OverlayGlass;
class Prefs;

// What of the overlay page the dock follows.
struct CaptureOverlayDockInputs {
  std::optional<QRectF> selection;
  QRectF display;  // the page's part the dock is placed on (the selection's monitor); empty: the whole page
  std::optional<QString> activeToolId;
  bool nextStepEnabled = false;     // a tool window asked for this capture
  bool parameterCardShown = false;  // the annotation parameter card sits under the dock
};

// The overlay page's dock: places the dock, its width grip and its configuration popover on
// the page for the selection, keeps the dock's width and the popover's dragged position for the
// overlay's life, and reports taps to the page. The widgets exist only while a selection does.
class CaptureOverlayDock : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(const QString& id)> onItemTap;
    std::function<void(const QString& message, bool error)> showToast;
    std::function<std::optional<QString>(const QString& actionId)> shortcutFor;
  };

  CaptureOverlayDock(QWidget* page, DockWorkspaceController& workspaces, Prefs* prefs, Hooks hooks);
  ~CaptureOverlayDock() override;

  DockWorkspaceController& workspaces() const { return workspaces_; }
  void update(const CaptureOverlayDockInputs& inputs);
  // After the overlay's first frame: configuring starts closed, and the stored width applies.
  void afterFirstFrame();
  QCoro::Task<void> loadDockWidth();
  // The selection went away: configuring closes and the popover forgets where it was dragged.
  void selectionCleared();

  bool configuring() const;
  // None while there is no selection.
  const std::optional<CaptureDockPlacement>& placement() const { return placement_; }
  std::optional<double> dockWidth() const { return dockWidth_; }
  std::optional<QPointF> popoverPosition() const { return configPosition_; }
  CaptureDock* dock() const { return dock_; }
  DockWidthGrip* grip() const { return grip_; }
  DockConfigPopover* popover() const;
  QRectF popoverRect() const;

  void startConfigDrag();
  void updateConfigDrag(QPointF delta);
  void endConfigDrag();

 signals:
  // Configuring switched on or off (told once the dock is placed): the shortcut bar and the
  // parameter card show only while it is off.
  void configuringChanged(bool configuring);

 private:
  void relayout();
  void place();
  void ensureWidgets();
  void hideWidgets();
  void dropPopover();
  void layoutPopover();
  QSizeF overlaySize() const;

  QWidget* page_;
  DockWorkspaceController& workspaces_;
  Prefs* prefs_;
  Hooks hooks_;
  CaptureOverlayDockInputs inputs_;
  bool configuringShown_ = false;

  std::optional<double> dockWidth_;           // the user's width, for the overlay's life
  std::optional<QPointF> configPosition_;     // set by dragging the popover
  std::optional<QPointF> configDragOrigin_;   // only during a drag
  QSizeF configSize_;
  std::optional<CaptureDockPlacement> placement_;

  OverlayGlass* dockGlass_ = nullptr;
  QWidget* dockGlassSpacer_ = nullptr;
  CaptureDock* dock_ = nullptr;
  DockWidthGrip* grip_ = nullptr;
  QPointer<OverlayGlass> popoverGlass_;
  QWidget* popoverGlassSpacer_ = nullptr;
  QPointer<DockConfigPopover> popover_;
};

}  // namespace app
