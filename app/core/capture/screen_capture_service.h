#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/capture/capture_display_topology.h"
#include "app/core/capture/capture_image_mapping.h"
#include "app/core/capture/desktop_pixel_source.h"
#include "app/core/capture/warm_capture_memory.h"
#include "common/clock.h"
#include "common/lifetime.h"

namespace app {

// Folders the service writes to; empty fields take the user's own (private temp, XDG folders).
struct ScreenCaptureFolders {
  QString temporary;  // the per-user private folder
  QString documents;
  QString pictures;
};

// Grabs the whole virtual desktop bound to the host's display topology, keeps its pixels for the
// overlay and the crops, and writes the desktop PNG in the background while the overlay is up.
// A call still open when the service goes ends with CaptureError and touches nothing of it.
class ScreenCaptureService {
 public:
  // The host's display topology, read again before every grab; none when the host has none.
  using TopologyReader = std::function<QCoro::Task<std::optional<CaptureDisplayTopology>>()>;

  explicit ScreenCaptureService(std::unique_ptr<DesktopPixelSource> source = makeX11DesktopPixelSource(),
                                ScreenCaptureFolders folders = {}, const common::Clock& clock = common::systemClock(),
                                CaptureMemoryBudget memory = {});
  ~ScreenCaptureService();

  // Makes the grab's connection and segment ready in the background, so the first capture after
  // start is as fast as the later ones; what it faults in goes back after a quiet period.
  void prepare();
  // A capture is about to grab: the grab's memory is faulted in on the grab thread meanwhile, when
  // a quiet period gave it back.
  void warmUp();
  // The memory the last capture kept warm is waiting for its quiet period to go back.
  bool memoryReleasePending() const { return warmMemory_.releasePending(); }
  // Memory the capture's own parts keep for the next one (the overlay's drag buffers), called on
  // this thread: counted in the budget when a capture ends and given back with the grab's.
  void keepWarmAlongside(std::function<qint64()> keptBytes, std::function<void()> release);
  // Grabs (one retry after a display change) and returns the desktop PNG's path at once; the file
  // is reserved and written in the background later (writeDesktopFile, desktopFileWritten).
  QCoro::Task<QString> captureFullScreen(TopologyReader readDisplayTopology);
  // The last grab becomes what `window` shows wherever it is exposed before its first paint, so
  // the surface can be mapped before the overlay has painted and never show empty; until
  // clearGrabBehind or releaseCapture.
  QCoro::Task<void> showGrabBehind(quint32 window);
  void clearGrabBehind();
  // Completes once the window hidden for the capture is off the screen, at most after `limit`.
  QCoro::Task<void> waitUntilOffScreen(quint32 window, std::chrono::milliseconds limit);
  const std::optional<CaptureSessionGeometry>& lastGeometry() const { return lastGeometry_; }

  // The grabbed pixels behind a desktop PNG still held, else a null image.
  QImage desktopImage(const QString& path) const;
  // The overlay is on the screen: the desktop PNG, not written before so the first frame has the
  // cores, is written now. Waiting for the file or keeping it starts the write too.
  void writeDesktopFile(const QString& path);
  // Waits until the desktop PNG is on disk; throws CaptureError with the write's failure.
  QCoro::Task<void> desktopFileWritten(QString path);
  // The capture has ended: its pixels are dropped and its desktop PNG deleted once written.
  void releaseCapture(const QString& path);
  // The capture has ended but its desktop PNG, already written, stays on disk for whoever was
  // given its path: a later capture no longer deletes it.
  void keepDesktopFile(const QString& path);

  // The selection cut from the desktop's pixels (which are the file's).
  QCoro::Task<QImage> cropImage(QString path, QRectF selection, CaptureImageMapping mapping);
  // The same as PNG bytes, encoded off the GUI thread.
  QCoro::Task<QByteArray> cropToPng(QString path, QRectF selection, CaptureImageMapping mapping);
  // The crop in the private temporary folder as "tolvane_tool_input_<µs>.png".
  QCoro::Task<QString> createTemporaryCrop(QString path, QRectF selection, CaptureImageMapping mapping);
  // PNG bytes into the save folder: write probe first, then a temporary file renamed into place.
  QCoro::Task<QString> savePngToFolder(QByteArray png, std::optional<QString> saveDirectory);
  QCoro::Task<QString> saveToPng(QString path, QRectF selection, CaptureImageMapping mapping,
                                 std::optional<QString> saveDirectory);
  QString resolveSaveDirectory(const std::optional<QString>& configured) const;

  // The virtual desktop's size in physical pixels: the last grab's, else read live off the GUI thread.
  QCoro::Task<QSize> primaryScreenPhysicalSize();

  static QImage loadImage(const QString& path);
  static QByteArray encodeDesktopPixels(const QImage& pixels);

 private:
  struct Capture {
    QString path;
    QImage pixels;
    int unwrittenFd = -1;      // the reserved file, until its write starts
    QFuture<QString> written;  // the write's failure text, empty when the file is on disk
  };
  QCoro::Task<QImage> grabBoundTo(CaptureDisplayTopology topology);
  const Capture* captureFor(const QString& path) const;
  void startWrite(Capture& capture);
  QCoro::Task<QImage> imageForCrop(const QString& path);
  QString temporaryFolder() const;
  void dropCapture(bool deleteFile);
  void releaseWarmMemory();

  std::shared_ptr<DesktopPixelSource> source_;
  ScreenCaptureFolders folders_;
  const common::Clock& clock_;
  QThreadPool grabPool_;    // one thread: the source is used from one thread at a time
  QThreadPool settlePool_;  // one thread: the waits for hidden windows, beside the grab thread
  QThreadPool writePool_;   // one thread: writes and deletions of desktop PNGs, in order
  std::optional<CaptureSessionGeometry> lastGeometry_;
  std::optional<Capture> current_;
  quint32 grabShownBehind_ = 0;  // the window whose background is the last grab
  WarmCaptureMemory warmMemory_;
  std::function<qint64()> alongsideBytes_;
  std::function<void()> releaseAlongside_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
