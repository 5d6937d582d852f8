#pragma once

#include <QByteArray>
#include <QImage>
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

}  // namespace app
