#include "app/core/capture/image_file_job.h"

#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/capture_errors.h"
#include "app/core/capture/flushed_file.h"
#include "app/core/capture/png_encoder.h"

namespace app {
namespace {

struct Outcome {
  ImageFileResult result;
  QString failure;
};

// A free function: coroutines hand work to threads as functions with arguments (GCC 12 copies
// lambda captures of coroutine frames without their copy constructors).
Outcome runOnWorker(ImageFileJob job) {
  Outcome out;
  ImageFileResult& r = out.result;
  try {
    if (!job.readPath.isEmpty()) {
      QFile file(job.readPath);
      if (!file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("文件无法读取：") + job.readPath};
      r.png = file.readAll();
      if (file.error() != QFileDevice::NoError) return {{}, QStringLiteral("文件无法读取：") + job.readPath};
    }
    r.image = job.render ? job.render() : std::move(job.image);
    if (!job.png.isEmpty()) r.png = std::move(job.png);
    if (job.encode && !r.image.isNull() && r.png.isEmpty()) {
      r.png = encodePngFast(r.image);
      if (r.png.isEmpty()) return {{}, QStringLiteral("截图编码失败")};
    }
    if (!job.writePath.isEmpty()) {
      writeNewFileFlushed(job.writePath, r.png, job.writeMode);
      r.path = job.writePath;
    }
  } catch (const CaptureError& e) {
    return {{}, e.message()};
  } catch (const std::exception& e) {
    return {{}, QString::fromUtf8(e.what())};
  }
  return out;
}

QImage decodeOnWorker(QString path, QSize bound, ImageOrientation orientation) {
  QImageReader reader(path);
  reader.setAutoTransform(orientation == ImageOrientation::upright);
  const QSize full = reader.size();
  if (bound.isValid() && full.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
    reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
  return reader.read();
}

}  // namespace

QCoro::Task<ImageFileResult> runImageFileJob(ImageFileJob job) {
  Outcome out = co_await QtConcurrent::run(&runOnWorker, std::move(job));
  if (!out.failure.isEmpty()) throw CaptureError(out.failure);
  co_return std::move(out.result);
}

QFuture<QByteArray> encodePngInBackground(QImage image) {
  return QtConcurrent::run([image = std::move(image)] { return encodePngFast(image); });
}

QCoro::Task<QImage> decodeImageAsync(QString path, QSize bound, ImageOrientation orientation) {
  co_return co_await QtConcurrent::run(&decodeOnWorker, std::move(path), bound, orientation);
}

}  // namespace app
