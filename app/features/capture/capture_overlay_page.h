#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/mark.h"
#include "app/core/capture/capture_image_mapping.h"
#include "app/core/settings/general/hotkey_descriptor.h"
#include "app/features/capture/capture_overlay_annotations.h"
#include "app/features/capture/pin/pinned_snapshot.h"
#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

class AnnotationContextBar;
class AnnotationParameterCard;
class CaptureController;
class CaptureOverlayDock;
class ColorRail;
class DisplayControl;
class GlassBackdrop;
class PinnedSnapshotCard;
class DockWorkspaceController;
class OverlayTopBar;
class Prefs;
class SelectionLayer;
class SettingsController;
class StickyTemplateImageCache;
class ShortcutBar;
struct CaptureState;

// The page over the whole virtual desktop while a capture is in its overlay phase: the frozen
// desktop, the selection and drawing layer, the chrome, the keyboard and the ways out (confirm,
// cancel, save).
class CaptureOverlayPage : public QWidget {
  Q_OBJECT
 public:
  // Without dock workspaces the page has no dock.
  CaptureOverlayPage(CaptureController& controller, SettingsController* settings, Prefs* prefs,
                     DockWorkspaceController* dockWorkspaces, QWidget* parent = nullptr);
  ~CaptureOverlayPage() override;

  // What the overlay reaches outside the capture: the user's pictures for sticky notes. Without
  // it that action does nothing.
  struct Hooks {
    std::function<QCoro::Task<std::optional<QString>>()> chooseStickyImage;
  };
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  const std::optional<QRectF>& selection() const { return selection_; }
  const QList<Mark>& marks() const { return annotations_->marks(); }
  const std::optional<QString>& activeToolId() const { return annotations_->activeToolId(); }
  bool moveSelectionHeld() const { return moveSelectionHeld_; }
  SelectionLayer* selectionLayer() const { return layer_; }
  CaptureOverlayDock* dock() const { return dock_; }
  const QImage& sourceImage() const { return sourceImage_; }
  CaptureOverlayAnnotations& annotations() const { return *annotations_; }
  // The context bar's card while it is shown, else none.
  AnnotationParameterCard* contextCard() const;
  AnnotationContextBar* contextBar() const { return contextBar_; }

  // What a tap on an annotation tool of the dock does: the tool becomes active, or, when it is
  // already active, mark-selection mode takes over.
  void toggleTool(const QString& toolId) { annotations_->toggleTool(toolId); }
  void setSelection(std::optional<QRectF> selection);
  void addMark(const Mark& mark) { annotations_->addMark(mark); }

  // The pinned region of the desktop over the overlay.
  void pinSelection();
  const std::optional<PinnedSnapshot>& pinnedSnapshot() const { return pinnedSnapshot_; }
  bool pinnedSnapshotActive() const { return pinnedSnapshotActive_; }
  PinnedSnapshotCard* pinnedSnapshotCard() const { return pinCard_; }
  void movePinnedSnapshot(QPointF offset);
  void resizePinnedSnapshot(QPointF offset);
  void showPinnedSnapshotMenu(QPoint globalPosition);
  QCoro::Task<void> copyPinnedSnapshot();
  void editPinnedSnapshot();
  void unpinSnapshot();

  void confirm();
  void cancel();
  QCoro::Task<void> saveSelection();
  void showToast(const QString& message, bool error = false);
  CaptureImageMapping mapping() const;
  ColorRail* colorRail() const { return rail_; }

  // A tap on a dock item: in configuring mode it removes the item, otherwise it acts on its id.
  void onDockItemTap(const QString& id);
  // Cuts the selection into a temporary file and hands it to the tool's window, leaving the
  // overlay; the request ids tie the transfer to the dock's timing records.
  QCoro::Task<void> openToolWindow(DesktopWindowKind kind, std::optional<QString> dockRequestId = std::nullopt,
                                   std::optional<QString> parentRequestId = std::nullopt);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool onKey(const HotkeyKeyEvent& key, const QList<LogicalKey>& held, int qtKey);
  bool undoByKey(const QKeyEvent& event);
  bool matches(const QString& actionId, const HotkeyKeyEvent& key, const QList<LogicalKey>& held) const;
  QList<LogicalKey> heldKeys(const QKeyEvent& event) const;
  void onState(const CaptureState& state);
  void loadImage(const QString& path);
  QCoro::Task<void> loadImageFromFile(QString path);
  void pushLayer();
  void layoutChrome();
  // The display of the selection, else the one under the pointer: its number, its size in the
  // grab's pixels, and where it lies on the page.
  struct FocusedDisplay {
    int number = 0;
    QSize size;
    QRectF area;
  };
  std::optional<FocusedDisplay> focusedDisplay() const;
  // Where the dock and the toasts go: the focused display, else the whole page.
  QRectF focusedDisplayArea() const;
  void updateDisplayControl();
  void onAnnotationsChanged();
  void syncContextBar();
  // One cache of sticky note pictures for the layer and the context bar, made on first use.
  StickyTemplateImageCache* stickyTemplateImages();
  void layoutContextCard();
  // The current tool or mark has a bar to show; it shows while the dock is not configured.
  bool contextBarWanted() const;
  bool contextBarVisible() const;
  void setPinnedSnapshot(std::optional<PinnedSnapshot> snapshot, bool active);
  // A snapshot still pinned when the page goes stays on the desktop in a window of its own.
  void leaveDesktopPin();
  QCoro::Task<QList<ColorSample>> paletteSamples();
  void updateDock();
  QCoro::Task<void> handOff(DesktopWindowKind kind, std::optional<QString> dockRequestId,
                            std::optional<QString> parentRequestId);
  // The screen colour picker over the overlay: for the palette (the dock's item) or for one
  // colour of the current style (the context bar).
  QCoro::Task<void> openColorPicker();
  void pickAnnotationColor(AnnotationColorPickerRequest request);
  // The colour rail shows while the pointer is inside the selection, until it is closed.
  void updateRail();
  // What the glass panels blur: the frozen desktop with the selection layer over it.
  void paintBehindGlass(QPainter& painter, const QRect& area);

  CaptureController& controller_;
  SettingsController* settings_;
  Prefs* prefs_;
  SelectionLayer* layer_;
  GlassBackdrop* glass_;
  OverlayTopBar* topBar_;
  ShortcutBar* shortcutBar_;
  DisplayControl* displayControl_ = nullptr;
  CaptureOverlayDock* dock_ = nullptr;
  ColorRail* rail_ = nullptr;
  bool railClosed_ = false;

  QImage sourceImage_;  // the frozen desktop (also the pixels marks read)
  QString sourcePath_;
  bool frameReadyNotified_ = false;
  bool firstFrameHandled_ = false;

  std::optional<QRectF> selection_;
  QPointF cursorPosition_;
  CaptureOverlayAnnotations* annotations_;
  Hooks hooks_;
  int polylineFinishRequests_ = 0;
  bool polylineDraftActive_ = false;
  bool moveSelectionHeld_ = false;
  AnnotationParameterCard* contextCard_ = nullptr;  // made when first shown
  AnnotationContextBar* contextBar_ = nullptr;
  StickyTemplateImageCache* stickyImages_ = nullptr;
  std::optional<PinnedSnapshot> pinnedSnapshot_;
  bool pinnedSnapshotActive_ = false;
  QRect pinnedFrame_;   // the card on the desktop, in logical desktop coordinates
  QRect pinnedPixels_;  // the pinned region in the frozen desktop's pixels
  PinnedSnapshotCard* pinCard_ = nullptr;
  QSet<int> heldKeys_;  // non-modifier keys down, by Qt key
  std::pair<int, quint64> lastRelease_{0, 0};
  QList<QPointer<QWidget>> keyRoutes_;  // ancestors whose key events the page takes
};

}  // namespace app
