#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace app {

// Heavy image and file work done off the GUI thread, in this order: read a file's bytes, render
// an image, encode it as PNG, write the PNG to a new file flushed to disk. Each step runs only
// when its input is given; the first failure ends the job.
struct ImageFileJob {
  QString readPath;               // read whole into `png` of the result
  std::function<QImage()> render;  // runs on the worker; may throw CaptureError
  QImage image;                   // encoded when `render` is empty
  bool encode = true;             // false: the image comes back without PNG bytes
  QByteArray png;                 // already encoded: written as given
  QString writePath;              // created exclusively, never through a link
  int writeMode = 0600;
};

struct ImageFileResult {
  QImage image;    // what was rendered or given
  QByteArray png;  // the encoded (or read) bytes
  QString path;    // the written file, empty when nothing was written
};

// Runs the job on the shared thread pool and resumes on the caller's thread. Throws CaptureError
// with the failing step's text.
QCoro::Task<ImageFileResult> runImageFileJob(ImageFileJob job);

// The image's PNG bytes (empty when it cannot be encoded), encoded on the shared thread pool; for
// a reader that must have the future itself, such as the clipboard.
QFuture<QByteArray> encodePngInBackground(QImage image);

// How a decoded picture is turned: as its pixels are stored, or upright as its EXIF orientation says.
enum class ImageOrientation { stored, upright };

// Decodes the picture file at `path` on the shared thread pool and resumes on the caller's thread.
// A valid `bound` shrinks a larger picture to fit inside it (aspect kept); a smaller one keeps its
// size. A file that cannot be read or decoded gives a null image. A widget waits for it with
// QCoro::connect(decodeImageAsync(...), this, ...), which drops the result once the widget is gone.
QCoro::Task<QImage> decodeImageAsync(QString path, QSize bound = {},
                                     ImageOrientation orientation = ImageOrientation::stored);

}  // namespace app
