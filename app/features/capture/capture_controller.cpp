#include "app/features/capture/capture_controller.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/painter_primitives.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/freed_memory.h"
#include "app/core/capture/image_file_job.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/color/color_palette_capture_port.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/features/capture/idle_capture_coordination.h"
#include "app/features/capture/idle_dock_request_timings.h"
#include "app/features/capture/capture_crop_render.h"
#include "app/features/capture/capture_navigation_port.h"
#include "app/features/capture/capture_window_port.h"
#include "common/log.h"
#include "common/private_temp.h"
#include "common/timeout.h"
#include "platform/plugins/clipboard/clipboard.h"

namespace app {
namespace {

// The program's windows on the screen now, but for the capture surface.
std::vector<QPointer<QWindow>> shownWindowsBesides(quint32 surface) {
  std::vector<QPointer<QWindow>> shown;
  for (QWindow* window : QGuiApplication::topLevelWindows())
    if (window->isVisible() && window->winId() != surface) shown.emplace_back(window);
  return shown;
}

using namespace std::chrono_literals;

constexpr qint64 kSessionCropAgeMs = 43200LL * 1000;
const QSize kCaptureMaximumSize(10000, 10000);
const QSize kMainWindowMaximumSize(560, 1000);
constexpr auto kPresentRetryPause = 16ms;
constexpr auto kMemoryReleaseDelay = 500ms;

QCoro::Task<void> waitFor(common::AsyncEvent event) { co_await event.wait(); }

// The failure's text; time-outs say which wait ran out.
QString failureText(const std::exception& e, const char* step) {
  if (dynamic_cast<const common::TimeoutError*>(&e))
    return QStringLiteral("%1超时").arg(QString::fromUtf8(step));
  return captureErrorText(e);
}

}  // namespace

CaptureController::CaptureController(CaptureControllerDependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)) {
  if (!d_.coordinator) noCoordinator_ = std::make_unique<IdleCaptureCoordination>();
  coordinator_ = d_.coordinator ? d_.coordinator : noCoordinator_.get();
  if (!d_.dockTimings) noDockTimings_ = std::make_unique<IdleDockRequestTimings>();
  dockTimings_ = d_.dockTimings ? d_.dockTimings : noDockTimings_.get();
  const QString folder = sessionFolder();
  const qint64 now = d_.clock->wallMillis();
  const qint64 limit = d_.sessionCropLimitBytes;
  if (!folder.isEmpty())
    QThreadPool::globalInstance()->start([folder, now, limit] { cleanupSessionCrops(folder, now, limit); });
  // A drag's layer buffers stay for the next capture's drag, and go with the grab's memory.
  if (d_.screens) d_.screens->keepWarmAlongside(&PainterLayer::spareBufferBytes, &PainterLayer::releaseSpareBuffers);
}

CaptureController::~CaptureController() { endCaptureFiles(); }

QString CaptureController::sessionFolder() const {
  if (!d_.sessionFolder.isEmpty()) return d_.sessionFolder;
  const QString temporary = common::privateTempDir();
  return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/tolvane-session");
}

void CaptureController::cleanupSessionCrops(const QString& folder, qint64 nowMillis, qint64 limitBytes) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  struct Crop {
    QByteArray path;
    qint64 modified;
    qint64 size;
  };
  std::vector<Crop> kept;
  qint64 total = 0;
  // No symbolic links: a link in the folder is never followed to what it names.
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (qint64(st.st_mtime) * 1000 < nowMillis - kSessionCropAgeMs) {
      ::unlink(native.constData());
      continue;
    }
    kept.push_back({native, modified, qint64(st.st_size)});
    total += st.st_size;
  }
  if (total <= limitBytes) return;
  std::sort(kept.begin(), kept.end(), [](const Crop& a, const Crop& b) { return a.modified < b.modified; });
  for (const Crop& crop : kept) {
    if (total <= limitBytes) break;
    if (::unlink(crop.path.constData()) == 0) total -= crop.size;
  }
}

void CaptureController::setState(CaptureState state) {
  const bool ended = state.phase == CapturePhase::idle && state_.phase != CapturePhase::idle;
  state_ = std::move(state);
  if (ended) common::debugLog("capture", QStringLiteral("ended"));
  emit stateChanged(state_);
}

double CaptureController::sinceStart() const {
  return sessionStopwatch_ ? sessionStopwatch_->nsecsElapsed() / 1e6 : 0.0;
}

QCoro::Task<std::optional<CaptureDisplayTopology>> CaptureController::readTopology() {
  co_return co_await d_.window->getCaptureDisplayTopology();
}

QCoro::Task<void> CaptureController::setTransitionsDisabled(bool disabled) {
  if (disabled == transitionsDisabled_) co_return;
  co_await d_.window->setCaptureWindowTransitionsDisabled(disabled);
  transitionsDisabled_ = disabled;
}

QCoro::Task<void> CaptureController::settle() {
  // The unmap requests of every window hidden for the capture reach the server first; then the
  // window manager's frames must be gone (and one compositor frame drawn).
  QGuiApplication::sync();
  co_await d_.screens->waitUntilOffScreen(d_.window->nativeId(), d_.settleLimit);
  const std::vector<quint32> hidden = std::exchange(hiddenForCapture_, {});
  for (const quint32 window : hidden) {
    auto waiting = d_.screens->waitUntilOffScreen(window, d_.settleLimit);
    co_await waiting;
  }
}

QCoro::Task<bool> CaptureController::start(CaptureOrigin origin) { return startCapture(false, origin); }

QCoro::Task<bool> CaptureController::startCapture(bool colorPicking, CaptureOrigin origin) {
  if (confirmFinished_ && !startInProgress_) {
    // The overlay of a confirmed capture is gone while its files are still written: a capture
    // asked for meanwhile starts once they are, instead of being dropped unseen.
    const common::AsyncEvent finished = *confirmFinished_;
    try {
      co_await common::withTimeout(waitFor(finished), d_.confirmWaitLimit);
    } catch (const common::TimeoutError&) {
    }
    if (state_.phase == CapturePhase::done || state_.phase == CapturePhase::error) acknowledge();
  }
  if (state_.phase != CapturePhase::idle || startInProgress_) {
    common::debugLog("capture", QStringLiteral("start refused: a capture is still under way"));
    co_return false;
  }
  startInProgress_ = true;
  hiddenForCapture_.clear();
  // While the windows in the way are hidden, the grab thread faults in what the grab writes.
  d_.screens->warmUp();
  emit starting();
  const quint64 generation = ++startGeneration_;
  sessionStopwatch_.emplace();
  sessionStopwatch_->start();
  timings_ = {};
  QString failure;
  bool ended = false;  // a cancel took the capture away while the start waited
  const char* step = "截图";
  // A pick from a main-window page keeps that page on screen around the picker.
  const bool preserve = colorPicking && origin == CaptureOrigin::settings;
  const QString route = colorPicking ? kColorPickerRoute : kOverlayRoute;
  const CapturePhase surfacePhase = colorPicking ? CapturePhase::colorPicking : CapturePhase::overlay;
  try {
    // The tool windows the coordinator hides are waited for like those that hide themselves.
    const std::vector<QPointer<QWindow>> shownBefore = shownWindowsBesides(d_.window->nativeId());
    captureSnapshot_ = co_await coordinator_->prepareForCapture();
    for (const QPointer<QWindow>& window : shownBefore)
      if (window && !window->isVisible()) hiddenForCapture(static_cast<quint32>(window->winId()));
    setState({CapturePhase::capturing});
    CaptureWindowPort& window = *d_.window;
    // Whatever started it, the main window ends as it was: a settings window open before a
    // capture, a pick or a hand-off to a tool window comes back.
    restoreVisible_ = window.isVisible();
    savedAlwaysOnTop_ = window.isAlwaysOnTop();
    co_await setTransitionsDisabled(true);
    savedOpacity_ = window.opacity();
    if (!preserve) {
      window.setOpacity(0);
      co_await window.prepareCaptureWindow();
      co_await settle();
    }
    timings_.settled = sinceStart();
    const QString path = co_await d_.screens->captureFullScreen(std::bind_front(&CaptureController::readTopology, this));
    timings_.grabbed = sinceStart();
    common::debugLog("capture", QStringLiteral("captured: ") + path);
    // This start's own handle: a cancel releases the waiters and drops the controller's copy.
    const common::AsyncEvent frameReady = overlayFrameReady_.emplace();
    setState({surfacePhase, path, std::nullopt, d_.screens->lastGeometry(), preserve});
    // Without a compositor an opacity of 0 hides nothing, so the overlay is on the navigator
    // before the surface is mapped: no frame of the window's earlier content shows.
    d_.navigation->push(route);
    captureRoutePushed_ = true;
    if (preserve) {
      step = "等待取色层首帧";
      co_await common::withTimeout(waitFor(frameReady), d_.frameTimeout);
    }
    window.setMaximumSize(kCaptureMaximumSize);
    co_await window.setCaptureWindowBounds();
    if (!(ended = !isCurrent(generation))) {
      // The surface is mapped before the overlay can paint into it: until then the server fills it
      // with the frozen desktop, so no empty window shows.
      if (!preserve) {
        // A surface window made just now must reach the server before another connection uses it.
        QGuiApplication::sync();
        co_await d_.screens->showGrabBehind(window.nativeId());
      }
      co_await window.activateCaptureSurface();
      ended = !isCurrent(generation);  // a cancel may have come while the surface was shown
    }
    if (!ended) common::debugLog("capture", QStringLiteral("bounds set"));
    step = "等待截图覆盖层首帧";
    if (!ended) co_await common::withTimeout(waitFor(frameReady), d_.frameTimeout);
    timings_.firstFrame = sinceStart();
    step = "等待截图窗口呈现";
    if (preserve && !ended && !(ended = !isCurrent(generation))) {
      co_await window.nextFrame();
      co_await window.activateCaptureSurface();
    } else if (!ended && !(ended = !isCurrent(generation))) {
      co_await common::withTimeout(presentSurface(generation), d_.presentTimeout);
    }
    if (!ended && !(ended = !isCurrent(generation))) {
      window.setOpacity(1);
      d_.screens->clearGrabBehind();
      d_.screens->writeDesktopFile(path);
      timings_.presented = sinceStart();
      common::debugLog("capture", QStringLiteral("presented: settled %1 ms, grabbed %2 ms, first frame %3 ms, shown %4 ms")
                                      .arg(timings_.settled, 0, 'f', 1)
                                      .arg(timings_.grabbed, 0, 'f', 1)
                                      .arg(timings_.firstFrame, 0, 'f', 1)
                                      .arg(timings_.presented, 0, 'f', 1));
    }
  } catch (const std::exception& e) {
    // A step that failed after a cancel took the capture away is no failure of the capture.
    if (isCurrent(generation)) failure = failureText(e, step);
    else ended = true;
  }
  if (!failure.isEmpty()) {
    common::debugLog("capture", QStringLiteral("start failed: ") + failure);
    try {
      co_await recoverFromFailure();
    } catch (const std::exception& e) {
      // The state still ends in error below, so later captures are not blocked.
      common::debugLog("capture", QStringLiteral("leaving the failed capture failed: ") + captureErrorText(e));
    }
    endCaptureFiles();
    setState({CapturePhase::error, std::nullopt, failure});
    sessionStopwatch_.reset();
  }
  if (generation == startGeneration_) startInProgress_ = false;
  co_return failure.isEmpty() && !ended;
}

bool CaptureController::isCurrent(quint64 generation) const {
  return generation == startGeneration_ &&
         (state_.phase == CapturePhase::capturing || state_.phase == CapturePhase::overlay ||
          state_.phase == CapturePhase::colorPicking) &&
         !exitingOverlay_;
}

QCoro::Task<void> CaptureController::presentSurface(quint64 generation) {
  // A window manager may still be placing the newly mapped surface: the host then finds the view
  // off the desktop's bounds. It settles within a few frames. The host presents after the view's
  // next frame; a surface that was exposed late paints only when asked again.
  QTimer frames;
  frames.setInterval(kPresentRetryPause);
  connect(&frames, &QTimer::timeout, this, [window = d_.window] { window->requestFrame(); });
  frames.start();
  while (isCurrent(generation)) {
    bool misplaced = false;
    try {
      co_await d_.window->presentCaptureFrame();
    } catch (const ChannelError& e) {
      if (e.code() != QStringLiteral("CAPTURE_VIEW_BOUNDS_FAILED")) throw;
      misplaced = true;
    }
    if (!misplaced) co_return;
    co_await QCoro::sleepFor(kPresentRetryPause);
  }
}

QCoro::Task<void> CaptureController::recoverFromFailure() {
  std::exception_ptr exitFailure;
  try {
    co_await exitOverlay();
  } catch (...) {
    exitFailure = std::current_exception();
  }
  try {
    co_await coordinator_->restoreCaptureRequester();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("requester restore failed: ") + captureErrorText(e));
  }
  coordinator_->failCaptureRequest();
  if (exitFailure) std::rethrow_exception(exitFailure);
}

QCoro::Task<void> CaptureController::exitOverlay() {
  if (exitingOverlay_) co_return;
  exitingOverlay_ = true;
  std::exception_ptr failure;
  const bool preserve = state_.preserveMainSurface;
  try {
    // The page's own content stays on screen: the picker goes first.
    if (preserve && captureRoutePushed_) {
      d_.navigation->popPushedPages();
      captureRoutePushed_ = false;
      co_await d_.window->nextFrame();
    }
    co_await restoreWindowFrame(preserve);
    // The overlay and any picker pushed over it.
    if (captureRoutePushed_) {
      d_.navigation->popPushedPages();
      captureRoutePushed_ = false;
    }
    releaseOverlayFrameWaiters();
    co_await d_.window->nextFrame();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    co_await restoreWindowVisibility();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (captureSnapshot_) {
    ToolWindowCaptureSnapshot snapshot = std::move(*captureSnapshot_);
    captureSnapshot_.reset();
    try {
      co_await coordinator_->restoreAfterCapture(std::move(snapshot));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (std::exchange(paletteShownAfterCapture_, false) && d_.palette) {
    try {
      co_await d_.palette->showAfterCapture();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  exitingOverlay_ = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> CaptureController::restoreWindowFrame(bool visible) {
  if (!restoreVisible_ && !savedOpacity_ && !savedAlwaysOnTop_) co_return;
  co_await setTransitionsDisabled(true);
  co_await d_.window->restoreCaptureWindowFrame(visible);
  d_.window->setAlwaysOnTop(savedAlwaysOnTop_.value_or(false));
  d_.window->setMaximumSize(kMainWindowMaximumSize);
}

QCoro::Task<void> CaptureController::restoreWindowVisibility() {
  if (!restoreVisible_ && !savedOpacity_ && !savedAlwaysOnTop_) co_return;
  const bool visible = restoreVisible_.value_or(true);
  const double opacity = savedOpacity_.value_or(1.0);
  std::exception_ptr failure;
  try {
    if (visible) {
      d_.window->setOpacity(opacity);
      co_await d_.window->presentRestoredFrame();
    } else {
      d_.window->hide();
      d_.window->setOpacity(opacity);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    co_await setTransitionsDisabled(false);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  restoreVisible_.reset();
  savedOpacity_.reset();
  savedAlwaysOnTop_.reset();
  if (failure) std::rethrow_exception(failure);
}

void CaptureController::endCaptureFiles() {
  if (state_.imagePath && d_.screens) d_.screens->releaseCapture(*state_.imagePath);
  // The overlay's page and its caches are deleted on a later loop turn: what they held goes back
  // to the system then, not only to the allocator.
  QTimer::singleShot(kMemoryReleaseDelay, this, [] { QThreadPool::globalInstance()->start(&releaseFreedMemory); });
}

void CaptureController::cancel() { cancelAndLog(); }

QCoro::Task<void> CaptureController::cancelAndLog() {
  try {
    co_await cancelCapture();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("cancel failed: ") + captureErrorText(e));
  }
}

QCoro::Task<void> CaptureController::cancelCapture() {
  if ((state_.phase != CapturePhase::overlay && state_.phase != CapturePhase::colorPicking) || exitingOverlay_ ||
      confirmInProgress_)
    co_return;
  if (pendingColorPick_) pendingColorPick_->done.set();
  const std::optional<DesktopWindowKind> requester = colorPickRequester_;
  const std::exception_ptr failure = (co_await endOverlaySession()).failure;
  try {
    co_await coordinator_->restoreCaptureRequester();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("requester restore failed: ") + captureErrorText(e));
  }
  co_await paletteSampling(false);
  if (requester) {
    try {
      co_await coordinator_->restoreAfterGlobalColorPick(*requester);
    } catch (const std::exception& e) {
      common::debugLog("capture", QStringLiteral("colour requester restore failed: ") + captureErrorText(e));
    }
  }
  colorPickRequester_.reset();
  requesterSampleDelivered_ = false;
  pickerOpenedFromOverlay_ = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<CaptureController::OverlayExit> CaptureController::endOverlaySession() {
  std::exception_ptr failure;
  try {
    co_await exitOverlay();
  } catch (...) {
    failure = std::current_exception();
  }
  sessionStopwatch_.reset();
  endCaptureFiles();
  setState({CapturePhase::idle});
  co_return OverlayExit{failure};
}

QCoro::Task<void> CaptureController::leaveOverlayForToolWindow() {
  if (state_.phase != CapturePhase::overlay || exitingOverlay_) co_return;
  const std::exception_ptr failure = (co_await endOverlaySession()).failure;
  if (failure) std::rethrow_exception(failure);
}

void CaptureController::announceSaved(const QString& path) {
  emit noticeRequested(QStringLiteral("已保存：") + QFileInfo(path).fileName(), false);
}

void CaptureController::acknowledge() { setState({CapturePhase::idle}); }

void CaptureController::notifyOverlayFrameReady() {
  if (overlayFrameReady_ && !overlayFrameReady_->isSet()) overlayFrameReady_->set();
}

// A start still waiting for the overlay's frame goes on at once and sees that its capture ended,
// instead of waiting out the frame time-out and refusing the next capture meanwhile.
void CaptureController::releaseOverlayFrameWaiters() {
  notifyOverlayFrameReady();
  overlayFrameReady_.reset();
}

QCoro::Task<QString> CaptureController::writeSessionCrop(QByteArray png) {
  const QString folder = sessionFolder();
  const common::Expected<QString> checked = common::ensurePrivateDir(folder);
  if (!checked) throw CaptureError(checked.error().message);
  ImageFileJob job;
  job.png = std::move(png);
  job.writePath = folder + QStringLiteral("/capture-%1.png").arg(d_.clock->wallMicros());
  const ImageFileResult written = co_await runImageFileJob(std::move(job));
  // The folder stays within its size limit: the oldest crops go first.
  const qint64 now = d_.clock->wallMillis();
  const qint64 limit = d_.sessionCropLimitBytes;
  QThreadPool::globalInstance()->start([folder, now, limit] { cleanupSessionCrops(folder, now, limit); });
  co_return written.path;
}

QCoro::Task<void> CaptureController::archive(HistoryArchiveInput input) {
  HistoryRecord record = co_await common::withTimeout(d_.archiveHistory(std::move(input)), d_.historyTimeout);
  // Told on the next loop turn: a slow listener never holds up the confirmation.
  if (d_.broadcastHistoryChanged) {
    auto broadcast = d_.broadcastHistoryChanged;
    QMetaObject::invokeMethod(this, std::bind(broadcast, record), Qt::QueuedConnection);
  }
}

QCoro::Task<void> CaptureController::confirm(QRectF selection, CaptureImageMapping mapping, QList<Mark> marks,
                                             QImage bitmap, QImage sourceImage, StickyPictures stickyPictures) {
  if (state_.phase != CapturePhase::overlay || confirmInProgress_ || exitingOverlay_) co_return;
  if (!state_.imagePath || !(selection.left() < selection.right()) || !(selection.top() < selection.bottom())) co_return;
  Q_UNUSED(bitmap);
  confirmInProgress_ = true;
  confirmFinished_.emplace();
  QString failure;
  try {
    co_await confirmSteps(selection, mapping, std::move(marks), std::move(sourceImage), std::move(stickyPictures));
  } catch (const std::exception& e) {
    failure = captureErrorText(e);
  }
  if (failure.isEmpty()) {
    endConfirm();
    co_return;
  }
  std::exception_ptr exitFailure;
  try {
    co_await recoverFromFailure();
  } catch (...) {
    exitFailure = std::current_exception();
  }
  endCaptureFiles();
  setState({CapturePhase::error, std::nullopt, QStringLiteral("复制失败：") + failure});
  sessionStopwatch_.reset();
  endConfirm();
  if (exitFailure) std::rethrow_exception(exitFailure);
}

void CaptureController::endConfirm() {
  confirmInProgress_ = false;
  // Last: a start waiting for this confirmation goes on from here.
  if (confirmFinished_) std::exchange(confirmFinished_, std::nullopt)->set();
}

QCoro::Task<void> CaptureController::confirmSteps(QRectF selection, CaptureImageMapping mapping, QList<Mark> marks,
                                                  QImage sourceImage, StickyPictures stickyPictures) {
  const QString path = *state_.imagePath;
  if (!marks.isEmpty() && sourceImage.isNull()) throw CaptureError(QStringLiteral("标注截图尚未准备完成"));
  if (!d_.clipboard) throw CaptureError(QStringLiteral("剪贴板不可用"));
  const QImage plain = co_await d_.screens->cropImage(path, selection, mapping);
  std::optional<QCoro::Task<ImageFileResult>> rendering;
  if (!marks.isEmpty()) {
    // Pixel marks read the frozen image itself; it is also the bitmap they need.
    ImageFileJob annotated;
    annotated.render = std::bind(&renderAnnotatedCrop, mapping, marks, selection, sourceImage, stickyPictures);
    annotated.encode = false;
    rendering.emplace(runImageFileJob(std::move(annotated)));
  }
  // The clipboard takes the image at once; its PNG is encoded meanwhile, for the first reader.
  QFuture<QByteArray> cropPng = encodePngInBackground(plain);
  QFuture<QByteArray> resultPng = cropPng;
  if (!rendering) d_.clipboard->offerPng(plain, cropPng);
  // The pixels are cut: the overlay goes while they are rendered and encoded.
  co_await exitOverlay();
  QImage result = plain;
  if (rendering) {
    result = (co_await std::move(*rendering)).image;
    resultPng = encodePngInBackground(result);
    d_.clipboard->offerPng(result, resultPng);
  }
  std::optional<double> endToEndMs;
  if (sessionStopwatch_) endToEndMs = sessionStopwatch_->nsecsElapsed() / 1e6;
  sessionStopwatch_.reset();
  // The clipboard holds the image: the files are written behind it.
  ImageFileResult crop;
  crop.png = co_await cropPng;
  ImageFileResult rendered;
  rendered.png = co_await resultPng;
  if (crop.png.isEmpty() || rendered.png.isEmpty()) throw CaptureError(QStringLiteral("截图编码失败"));
  const QString sessionCrop = co_await writeSessionCrop(crop.png);

  const CapturePixelRect pixels = mapping.selectionToPixelRect(selection);
  CaptureOutput output;
  output.id = QStringLiteral("capture-%1").arg(d_.clock->wallMicros());
  output.cropPng = crop.png;
  output.resultPng = rendered.png;
  common::Json markMaps = common::Json::array();
  for (const Mark& mark : marksInCropPixels(marks, mapping, pixels)) markMaps.push_back(overlayMarkToJson(mark));
  for (const common::Json& map : markMaps) output.marks.push_back({map});
  output.pixelWidth = pixels.width;
  output.pixelHeight = pixels.height;

  if (d_.archiveHistory && (!d_.historyEnabled || d_.historyEnabled())) {
    HistoryArchiveInput input;
    HistoryRecord& fields = input.draft.fields;
    fields.kind = HistoryRecordKind::capture;
    fields.title = QStringLiteral("未命名截图 ") +
                   QDateTime::fromMSecsSinceEpoch(d_.clock->wallMillis()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    fields.width = pixels.width;
    fields.height = pixels.height;
    fields.ocrStatus = QStringLiteral("pending");
    fields.fallbackUsed = false;
    if (!marks.isEmpty()) fields.annotationsJson = QString::fromStdString(common::writeJson(markMaps));
    fields.moduleStateJson = QStringLiteral("{}");
    input.originalBytes = crop.png;
    input.renderedBytes = rendered.png;
    input.operationKind = QStringLiteral("archive");
    try {
      co_await archive(std::move(input));
    } catch (const std::exception& e) {
      common::debugLog("history", QStringLiteral("capture archive failed after copy: ") + captureErrorText(e));
    }
  }
  co_await coordinator_->deliverCapturedInput(sessionCrop, endToEndMs, output);
  endCaptureFiles();
  setState({CapturePhase::done});
}

}  // namespace app
