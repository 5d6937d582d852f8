#include "app/core/capture/screen_capture_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include <utility>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/capture_errors.h"
#include "app/core/capture/flushed_file.h"
#include "app/core/capture/image_file_job.h"
#include "app/core/capture/freed_memory.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/save_folder.h"
#include "common/log.h"
#include "common/private_temp.h"
#include "platform/plugins/path_provider/path_provider.h"

namespace app {

namespace {


// What the grab thread hands back: pixels, or a failure (a topology change is retried).
struct GrabResult {
  QImage pixels;
  QString failure;
  bool topologyChanged = false;
};

// Checks the live desktop against the topology; false with the failure in `out`.
bool liveDesktopMatches(DesktopPixelSource& source, const CaptureDisplayTopology& topology, GrabResult& out) {
  QString error;
  const QRect live = source.virtualBounds(&error);
  if (!error.isEmpty()) {
    common::debugLog("capture", error);
    out.failure = QStringLiteral("无法获取屏幕设备上下文");
    return false;
  }
  try {
    validateVirtualDesktopCapture(live.x(), live.y(), live.width(), live.height(), topology);
  } catch (const CaptureTopologyChangedException& e) {
    out.failure = e.reason();
    out.topologyChanged = true;
    return false;
  }
  if (live.width() <= 0 || live.height() <= 0) {
    out.failure = QStringLiteral("屏幕尺寸异常：%1×%2").arg(live.width()).arg(live.height());
    return false;
  }
  return true;
}

// Runs on the grab thread. Coroutines hand work to threads as functions with arguments: GCC 12
// copies lambda captures of coroutine frames without their copy constructors.
GrabResult grabOnThread(std::shared_ptr<DesktopPixelSource> source, CaptureDisplayTopology topology) {
  GrabResult out;
  if (!liveDesktopMatches(*source, topology, out)) return out;
  QString error;
  QImage pixels;
  if (!source->grab(pixels, &error)) {
    common::debugLog("capture", error);
    out.failure = QStringLiteral("复制屏幕像素失败");
    return out;
  }
  // A display change during the copy shows in the live rectangle afterwards.
  if (!liveDesktopMatches(*source, topology, out)) return out;
  out.pixels = std::move(pixels);
  return out;
}

// Runs on the write thread: the desktop PNG into its reserved file; the failure text or empty.
QString writeDesktopPng(QImage pixels, int fd, QString path) {
  try {
    const QByteArray png = ScreenCaptureService::encodeDesktopPixels(pixels);
    if (png.isEmpty()) {
      ::close(fd);
      QFile::remove(path);
      return QStringLiteral("截屏未生成图像，请重试");
    }
    writeDescriptorFlushed(fd, path, png);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("desktop PNG not written: ") + QString::fromUtf8(e.what()));
    return QStringLiteral("截屏未生成图像，请重试");
  }
  return QString();
}

QRect liveBoundsOnThread(std::shared_ptr<DesktopPixelSource> source) {
  QString error;
  return source->virtualBounds(&error);
}

void waitOffScreenOnThread(std::shared_ptr<DesktopPixelSource> source, quint32 window, int timeoutMs) {
  source->waitUntilOffScreen(window, timeoutMs);
}

struct SavedPicture {
  QString path;
  QString failure;
};

// Runs on a worker: probe, temporary file, rename. Failures come back as text.
SavedPicture saveIntoFolder(QByteArray png, QString folder, const common::Clock* clock) {
  if (!QDir().mkpath(folder)) return {QString(), QStringLiteral("保存文件夹无法创建：") + folder};
  const QString probe = folder + QStringLiteral("/.tolvane-write-probe-%1").arg(clock->wallMicros());
  try {
    writeNewFileFlushed(probe, QByteArrayView("TOLV"));
  } catch (const FileSystemError& e) {
    QFile::remove(probe);
    return {QString(), QStringLiteral("保存文件夹不可写：%1（%2）").arg(folder, e.message())};
  }
  QFile::remove(probe);
  const QString target = folder + QStringLiteral("/tolvane_%1.png").arg(clock->wallMicros());
  const QString temporary = target + QStringLiteral(".%1.tmp").arg(clock->wallMicros());
  try {
    writeNewFileFlushed(temporary, png, 0644);
  } catch (const FileSystemError& e) {
    QFile::remove(temporary);
    return {QString(), QStringLiteral("图片写入失败：%1（%2）").arg(temporary, e.message())};
  }
  if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temporary);
    return {QString(), QStringLiteral("无法把图片移到目标名称：") + target};
  }
  return {target, QString()};
}

// Called after each wait: a call whose service went ends here, before it reads anything of it.
void ensureOpen(const common::Lifetime::Guard& service) {
  if (!service.alive()) throw CaptureError(QStringLiteral("截图服务已关闭"));
}

}  // namespace

ScreenCaptureService::ScreenCaptureService(std::unique_ptr<DesktopPixelSource> source, ScreenCaptureFolders folders,
                                           const common::Clock& clock, CaptureMemoryBudget memory)
    : source_(std::move(source)),
      folders_(std::move(folders)),
      clock_(clock),
      warmMemory_(memory, [this] { releaseWarmMemory(); }) {
  const platform::PathProvider paths;
  if (folders_.documents.isEmpty()) folders_.documents = paths.documentsDirectory();
  if (folders_.pictures.isEmpty()) folders_.pictures = paths.picturesDirectory();
  grabPool_.setMaxThreadCount(1);
  settlePool_.setMaxThreadCount(1);
  writePool_.setMaxThreadCount(1);
}

void ScreenCaptureService::prepare() {
  std::shared_ptr<DesktopPixelSource> source = source_;
  grabPool_.start([source] { source->prepare(); });
  settlePool_.start([source] { source->waitUntilOffScreen(0, 0); });
  // A capture is likely soon after a start: what prepare faulted in stays for a quiet period.
  warmMemory_.captureEnded(0);
}

void ScreenCaptureService::warmUp() {
  warmMemory_.captureStarted();
  std::shared_ptr<DesktopPixelSource> source = source_;
  grabPool_.start([source] { source->warm(); });
}

ScreenCaptureService::~ScreenCaptureService() {
  if (current_) releaseCapture(current_->path);
  writePool_.waitForDone();
  settlePool_.waitForDone();
  grabPool_.waitForDone();
}

QString ScreenCaptureService::temporaryFolder() const {
  if (!folders_.temporary.isEmpty()) {
    const common::Expected<QString> folder = common::ensurePrivateDir(folders_.temporary);
    if (!folder) throw CaptureError(folder.error().message);
    return *folder;
  }
  const common::Expected<QString> folder = common::privateTempDirChecked();
  if (!folder) throw CaptureError(folder.error().message);
  return *folder;
}

QCoro::Task<QImage> ScreenCaptureService::grabBoundTo(CaptureDisplayTopology topology) {
  const GrabResult result = co_await QtConcurrent::run(&grabPool_, &grabOnThread, source_, topology);
  if (result.topologyChanged) throw CaptureTopologyChangedException(result.failure);
  if (!result.failure.isEmpty()) throw CaptureError(result.failure);
  co_return result.pixels;
}

QCoro::Task<QString> ScreenCaptureService::captureFullScreen(TopologyReader readDisplayTopology) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  warmMemory_.captureStarted();
  const QString folder = temporaryFolder();
  const QString path = folder + QStringLiteral("/tolvane_%1.png").arg(clock_.wallMillis());
  std::optional<CaptureDisplayTopology> topology;
  QImage pixels;
  for (int attempt = 0; attempt < 2; ++attempt) {
    topology = co_await readDisplayTopology();
    ensureOpen(alive);
    if (!topology) throw CaptureError(QStringLiteral("无法读取显示器拓扑，已阻止坐标不确定的截图"));
    try {
      pixels = co_await grabBoundTo(*topology);
      ensureOpen(alive);
      break;
    } catch (const CaptureTopologyChangedException&) {
      ensureOpen(alive);
      if (attempt == 1) throw;
      common::debugLog("capture", QStringLiteral("display topology changed during the grab; grabbing again"));
    }
  }
  if (pixels.isNull() || !topology) throw CaptureError(QStringLiteral("未生成与拓扑绑定的桌面截图"));
  const QSizeF bitmapSize(pixels.width(), pixels.height());
  topology->validateBitmapSize(bitmapSize);
  lastGeometry_ = CaptureSessionGeometry{*topology, bitmapSize};

  // The file is reserved now, so its name is ours, and filled off the critical path.
  const QString name = QFileInfo(path).fileName();
  common::ExclusiveTempFile file = common::createExclusiveTempFileIn(folder, name);
  if (!file.ok()) throw CaptureError(QStringLiteral("截屏未生成图像，请重试"));
  if (current_) releaseCapture(current_->path);
  current_ = Capture{path, std::move(pixels), file.fd, {}};
  co_return path;
}

QCoro::Task<void> ScreenCaptureService::waitUntilOffScreen(quint32 window, std::chrono::milliseconds limit) {
  // Not on the grab thread: the warm-up of the same capture runs there meanwhile.
  co_await QtConcurrent::run(&settlePool_, &waitOffScreenOnThread, source_, window, static_cast<int>(limit.count()));
}

QCoro::Task<void> ScreenCaptureService::showGrabBehind(quint32 window) {
  if (window == 0) co_return;
  clearGrabBehind();
  std::shared_ptr<DesktopPixelSource> source = source_;
  const auto show = [source, window] {
    QString error;
    return source->showLastGrabBehind(window, &error) ? QString() : error;
  };
  QFuture<QString> shown = QtConcurrent::run(&grabPool_, show);
  const common::Lifetime::Guard alive = lifetime_.guard();
  const QString failure = co_await shown;
  if (!alive.alive()) co_return;
  if (failure.isEmpty()) grabShownBehind_ = window;
  else common::debugLog("capture", QStringLiteral("the surface is mapped without the grab behind it: ") + failure);
}

void ScreenCaptureService::clearGrabBehind() {
  const quint32 window = std::exchange(grabShownBehind_, 0);
  if (window == 0) return;
  std::shared_ptr<DesktopPixelSource> source = source_;
  grabPool_.start([source, window] { source->clearBehind(window); });
}

const ScreenCaptureService::Capture* ScreenCaptureService::captureFor(const QString& path) const {
  return current_ && current_->path == path ? &*current_ : nullptr;
}

QImage ScreenCaptureService::desktopImage(const QString& path) const {
  const Capture* capture = captureFor(path);
  return capture ? capture->pixels : QImage();
}

void ScreenCaptureService::startWrite(Capture& capture) {
  if (capture.unwrittenFd < 0) return;
  capture.written = QtConcurrent::run(&writePool_, &writeDesktopPng, capture.pixels, std::exchange(capture.unwrittenFd, -1),
                                      capture.path);
}

void ScreenCaptureService::writeDesktopFile(const QString& path) {
  if (captureFor(path)) startWrite(*current_);
}

QCoro::Task<void> ScreenCaptureService::desktopFileWritten(QString path) {
  if (!captureFor(path)) co_return;  // a file of another capture: it is written or gone
  startWrite(*current_);
  QFuture<QString> written = current_->written;
  const QString failure = co_await written;
  if (!failure.isEmpty()) throw CaptureError(failure);
}

void ScreenCaptureService::releaseCapture(const QString& path) {
  if (captureFor(path)) dropCapture(true);
}

void ScreenCaptureService::keepDesktopFile(const QString& path) {
  if (captureFor(path)) dropCapture(false);
}

void ScreenCaptureService::dropCapture(bool deleteFile) {
  const QString path = current_->path;
  const QSize size = current_->pixels.size();
  if (!deleteFile) startWrite(*current_);
  if (current_->unwrittenFd >= 0) ::close(current_->unwrittenFd);
  clearGrabBehind();
  current_.reset();
  // Queued behind the write, so the file is complete (or absent) when it goes.
  if (deleteFile) writePool_.start([path] { QFile::remove(path); });
  // The grab's segment, which is the image, stays for the next capture.
  const qint64 alongside = alongsideBytes_ ? alongsideBytes_() : 0;
  warmMemory_.captureEnded(qint64(size.width()) * size.height() * 4 + alongside);
}

void ScreenCaptureService::keepWarmAlongside(std::function<qint64()> keptBytes, std::function<void()> release) {
  alongsideBytes_ = std::move(keptBytes);
  releaseAlongside_ = std::move(release);
}

void ScreenCaptureService::releaseWarmMemory() {
  if (releaseAlongside_) releaseAlongside_();
  // Behind the last write, so the desktop's buffers are free; they go back to the system instead
  // of staying in the allocator.
  writePool_.start([] { releaseFreedMemory(); });
  std::shared_ptr<DesktopPixelSource> source = source_;
  const auto resting = std::size_t(warmMemory_.budget().restingGrabBytes);
  grabPool_.start([source, resting] { source->releaseMemory(resting); });
}

QCoro::Task<QImage> ScreenCaptureService::imageForCrop(const QString& path) {
  QImage image = desktopImage(path);
  if (!image.isNull()) co_return image;
  co_await desktopFileWritten(path);
  image = co_await QtConcurrent::run(&ScreenCaptureService::loadImage, path);
  co_return image;
}

QCoro::Task<QImage> ScreenCaptureService::cropImage(QString path, QRectF selection, CaptureImageMapping mapping) {
  const QImage image = co_await imageForCrop(path);
  if (image.isNull()) throw CaptureError(QStringLiteral("截图文件无法解析"));
  if (image.width() != std::llround(mapping.bitmapSize.width()) ||
      image.height() != std::llround(mapping.bitmapSize.height()))
    throw CaptureError(QStringLiteral("截图尺寸与覆盖层映射不一致：%1×%2 / %3×%4")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(realText(mapping.bitmapSize.width()), realText(mapping.bitmapSize.height())));
  const CapturePixelRect r = mapping.selectionToPixelRect(selection);
  co_return image.copy(r.x, r.y, r.width, r.height);
}

QCoro::Task<QByteArray> ScreenCaptureService::cropToPng(QString path, QRectF selection, CaptureImageMapping mapping) {
  ImageFileJob job;
  job.image = co_await cropImage(path, selection, mapping);
  const ImageFileResult encoded = co_await runImageFileJob(std::move(job));
  co_return encoded.png;
}

QCoro::Task<QString> ScreenCaptureService::createTemporaryCrop(QString path, QRectF selection,
                                                                CaptureImageMapping mapping) {
  ImageFileJob job;
  const common::Lifetime::Guard alive = lifetime_.guard();
  job.image = co_await cropImage(path, selection, mapping);
  ensureOpen(alive);
  job.writePath = temporaryFolder() + QStringLiteral("/tolvane_tool_input_%1.png").arg(clock_.wallMicros());
  const ImageFileResult written = co_await runImageFileJob(std::move(job));
  co_return written.path;
}

QString ScreenCaptureService::resolveSaveDirectory(const std::optional<QString>& configured) const {
  return resolveSaveFolder(configured.value_or(QString()), {folders_.pictures, folders_.documents});
}

QCoro::Task<QString> ScreenCaptureService::savePngToFolder(QByteArray png, std::optional<QString> saveDirectory) {
  const QString folder = resolveSaveDirectory(saveDirectory);
  const SavedPicture saved = co_await QtConcurrent::run(&saveIntoFolder, png, folder, &clock_);
  if (!saved.failure.isEmpty()) throw CaptureError(saved.failure);
  co_return saved.path;
}

QCoro::Task<QString> ScreenCaptureService::saveToPng(QString path, QRectF selection, CaptureImageMapping mapping,
                                                      std::optional<QString> saveDirectory) {
  const QByteArray png = co_await cropToPng(path, selection, mapping);
  co_return co_await savePngToFolder(png, saveDirectory);
}

QCoro::Task<QSize> ScreenCaptureService::primaryScreenPhysicalSize() {
  if (lastGeometry_) co_return lastGeometry_->bitmapSize.toSize();
  // On the grab thread: the source is never used from two threads.
  const QRect bounds = co_await QtConcurrent::run(&grabPool_, &liveBoundsOnThread, source_);
  co_return bounds.size();
}

QImage ScreenCaptureService::loadImage(const QString& path) {
  QImage image(path);
  return image;
}

QByteArray ScreenCaptureService::encodeDesktopPixels(const QImage& pixels) {
  // Written while the user selects: the cores stay with the overlay's frames.
  constexpr int kDesktopPngThreads = 2;
  // The grab already forced alpha to 255; an image of any other origin is made opaque here.
  if (pixels.format() == QImage::Format_RGB32) return encodePngFast(pixels, kDesktopPngThreads);
  return encodePngFast(pixels.convertToFormat(QImage::Format_RGB32), kDesktopPngThreads);
}

}  // namespace app
