#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>


namespace app {

struct SavedStickyImage {
  QString path;   // full path of the written file, empty on failure
  QString error;  // why the folder or file could not be written
};

// Writes PNG bytes as "tolvane_sticky_crop_<microseconds>.png" in
// <applicationSupport>/Tolvane/annotation-assets (created when missing), straight to the final
// name and flushed to disk. Runs on the thread pool.
QFuture<SavedStickyImage> saveStickyImageBytes(const QString& applicationSupportDirectory, const QByteArray& pngBytes,
                                               qint64 nowMicros);

}  // namespace app
