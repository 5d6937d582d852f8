#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"
#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"
#include "app/core/capture/capture_controller_port.h"
#include "app/core/capture/capture_display_topology.h"
#include "app/core/capture/capture_image_mapping.h"
#include "app/core/history/history_service.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_coordination.h"
#include "app/core/tool_windows/dock_timing/dock_request_timings.h"
#include "app/features/capture/annotation_color_picker_request.h"
#include "common/async_event.h"
#include "common/clock.h"

namespace platform {
class Clipboard;
}

namespace app {

class CaptureNavigationPort;
class ColorPaletteCapturePort;
class CaptureWindowPort;
class ScreenCaptureService;

struct CaptureState {
  CapturePhase phase = CapturePhase::idle;
  std::optional<QString> imagePath;
  std::optional<QString> error;
  std::optional<CaptureSessionGeometry> geometry;
  bool preserveMainSurface = false;
};

// Milliseconds of the last start's steps, from the start call (for the benchmarks and the log).
struct CaptureStartTimings {
  double settled = 0;     // prepared, and the hidden windows are off the screen
  double grabbed = 0;     // the desktop's pixels are in memory
  double firstFrame = 0;  // the overlay has painted the frozen desktop
  double presented = 0;   // the host shows the surface
};

struct CaptureControllerDependencies {
  CaptureWindowPort* window = nullptr;
  ScreenCaptureService* screens = nullptr;
  CaptureNavigationPort* navigation = nullptr;
  ToolWindowCaptureCoordination* coordinator = nullptr;  // none: IdleCaptureCoordination
  DockRequestTimings* dockTimings = nullptr;  // none: IdleDockRequestTimings
  platform::Clipboard* clipboard = nullptr;
  ColorPaletteCapturePort* palette = nullptr;  // none: picked colours reach no palette
  // Both switches: the setting and the active dock workspace.
  std::function<bool()> historyEnabled;
  // Archives one entry; none when there is no history service.
  std::function<QCoro::Task<HistoryRecord>(HistoryArchiveInput)> archiveHistory;
  std::function<void(const HistoryRecord&)> broadcastHistoryChanged;
  const common::Clock* clock = &common::systemClock();
  QString sessionFolder;  // empty: "tolvane-session" in the private temporary folder
  qint64 sessionCropLimitBytes = 256LL * 1024 * 1024;  // the folder's total; the oldest crops go first
  std::chrono::milliseconds settleLimit{200};
  std::chrono::milliseconds frameTimeout{2000};
  std::chrono::milliseconds presentTimeout{3000};
  std::chrono::milliseconds historyTimeout{3000};
  // How long a new start waits for the last confirmed capture to finish its files.
  std::chrono::milliseconds confirmWaitLimit{8000};
};

// Runs every capture of the main window: hides what is in the way, grabs the desktop, turns the
// main window into the overlay surface, and gives everything back by origin when it ends.
class CaptureController : public QObject, public CaptureControllerPort {
  Q_OBJECT
 public:
  static inline const QString kOverlayRoute = QStringLiteral("/capture-overlay");
  static inline const QString kColorPickerRoute = QStringLiteral("/color-picker-overlay");

  explicit CaptureController(CaptureControllerDependencies dependencies, QObject* parent = nullptr);
  ~CaptureController() override;

  const CaptureState& state() const { return state_; }
  const CaptureStartTimings& lastStartTimings() const { return timings_; }
  ScreenCaptureService& screens() const { return *d_.screens; }
  platform::Clipboard* clipboard() const { return d_.clipboard; }
  ToolWindowCaptureCoordination& coordinator() const { return *coordinator_; }
  // The timings the dock's OCR and translation items start.
  DockRequestTimings& dockTimings() const { return *dockTimings_; }

  // CaptureControllerPort
  CapturePhase phase() const override { return state_.phase; }
  bool preservesMainSurface() const override { return state_.preserveMainSurface; }
  void cancel() override;
  QCoro::Task<bool> start(CaptureOrigin origin) override;

  QCoro::Task<void> cancelCapture();
  QCoro::Task<void> leaveOverlayForToolWindow();
  // `stickyPictures`: the sticky note pictures the screen shows, drawn into the copy as they are.
  QCoro::Task<void> confirm(QRectF selection, CaptureImageMapping mapping, QList<Mark> marks, QImage bitmap,
                            QImage sourceImage, StickyPictures stickyPictures = {});
  void acknowledge();
  void notifyOverlayFrameReady();

  // Colour picking: a capture whose surface shows the colour picker.
  QCoro::Task<void> startColorPicking(CaptureOrigin origin = CaptureOrigin::colorPalette,
                                      std::optional<DesktopWindowKind> requester = std::nullopt, bool showPalette = true);
  // One colour from the screen for a main-window page; none when the pick ends without one.
  QCoro::Task<std::optional<QRgb>> pickGlobalColor();
  // From the overlay: shows the picker over it.
  QCoro::Task<void> openColorPicker();
  // From the overlay: the picker over it answers the request with one colour and closes; the
  // capture stays in its overlay phase. False when the capture is not in that phase.
  bool pickAnnotationColor(AnnotationColorPickerRequest request);
  // Back to the overlay when the picker was opened from it, else the pick ends.
  QCoro::Task<void> exitColorPicking();
  // Routes one sample picked on the picker page; not awaited by the page.
  QCoro::Task<void> handleGlobalColorSample(ColorSample sample);
  bool confirmInProgress() const { return confirmInProgress_; }

  // Removes plain files older than 12 hours from the session folder, then the oldest until the rest
  // fit in `limitBytes`; links are never followed.
  static void cleanupSessionCrops(const QString& folder, qint64 nowMillis, qint64 limitBytes);

  // A save from the overlay wrote `path`: the user hears of it after the overlay has gone.
  void announceSaved(const QString& path);
  // A window that hid itself on `starting`: the grab waits until it is off the screen too, since
  // the window manager takes its frame down later than the window itself.
  void hiddenForCapture(quint32 nativeWindow) { hiddenForCapture_.push_back(nativeWindow); }

 signals:
  void stateChanged(const app::CaptureState& state);
  // A capture or colour pick begins, before anything is hidden or grabbed.
  void starting();
  // A notice that outlives the overlay; the shell shows it.
  void noticeRequested(const QString& message, bool error);

 private:
  QCoro::Task<bool> startCapture(bool colorPicking, CaptureOrigin origin);
  QCoro::Task<void> paletteSampling(bool sampling);
  QCoro::Task<void> giveBackRequester();
  QCoro::Task<void> settle();
  void releaseOverlayFrameWaiters();
  std::vector<quint32> hiddenForCapture_;  // since the last `starting`
  QCoro::Task<void> presentSurface(quint64 generation);
  // The start of this generation still owns the capture (no cancel or failure took it away).
  bool isCurrent(quint64 generation) const;
  QCoro::Task<void> exitOverlay();
  // Leaves the overlay and ends the session, idle even when leaving failed; gives that failure back.
  struct OverlayExit {
    std::exception_ptr failure;
  };
  QCoro::Task<OverlayExit> endOverlaySession();
  QCoro::Task<void> restoreWindowFrame(bool visible);
  QCoro::Task<void> restoreWindowVisibility();
  QCoro::Task<void> setTransitionsDisabled(bool disabled);
  QCoro::Task<void> archive(HistoryArchiveInput input);
  QCoro::Task<void> confirmSteps(QRectF selection, CaptureImageMapping mapping, QList<Mark> marks,
                                 QImage sourceImage, StickyPictures stickyPictures);
  QCoro::Task<void> recoverFromFailure();
  QCoro::Task<QString> writeSessionCrop(QByteArray png);
  QString sessionFolder() const;
  void endCaptureFiles();
  void setState(CaptureState state);
  double sinceStart() const;

  QCoro::Task<std::optional<CaptureDisplayTopology>> readTopology();
  void endConfirm();
  QCoro::Task<void> cancelAndLog();

  CaptureControllerDependencies d_;
  std::unique_ptr<ToolWindowCaptureCoordination> noCoordinator_;
  ToolWindowCaptureCoordination* coordinator_;
  std::unique_ptr<DockRequestTimings> noDockTimings_;
  DockRequestTimings* dockTimings_;
  CaptureState state_;
  CaptureStartTimings timings_;
  std::optional<bool> restoreVisible_;
  std::optional<double> savedOpacity_;
  std::optional<bool> savedAlwaysOnTop_;
  std::optional<ToolWindowCaptureSnapshot> captureSnapshot_;
  bool transitionsDisabled_ = false;
  bool startInProgress_ = false;
  quint64 startGeneration_ = 0;
  bool exitingOverlay_ = false;
  bool confirmInProgress_ = false;
  std::optional<common::AsyncEvent> confirmFinished_;  // set while confirmInProgress_
  bool captureRoutePushed_ = false;
  std::optional<QElapsedTimer> sessionStopwatch_;
  std::optional<common::AsyncEvent> overlayFrameReady_;
  bool pickerOpenedFromOverlay_ = false;
  std::optional<DesktopWindowKind> colorPickRequester_;
  bool requesterSampleDelivered_ = false;
  // A pick asked for the palette window: it comes up once the capture surface is gone, as tool
  // windows hidden for a capture do, so it never covers the picker or the dock.
  bool paletteShownAfterCapture_ = false;
  struct PendingColorPick {
    common::AsyncEvent done;
    std::optional<ColorSample> sample;
  };
  std::shared_ptr<PendingColorPick> pendingColorPick_;
};

}  // namespace app
