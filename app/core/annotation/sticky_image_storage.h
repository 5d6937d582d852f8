#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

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

// The crop step of a user sticky image: given the calling view and the image file's bytes,
// resolves with the cropped 1280 x 720 PNG bytes, or none when the user cancels. The dialog
// itself belongs to the application frame; each engine hands its cropper in, and without one
// the request resolves with none.
using StickyImageCropper = std::function<QFuture<std::optional<QByteArray>>(QWidget* view, const QByteArray& imageBytes)>;
QFuture<std::optional<QByteArray>> showStickyImageCropDialog(QWidget* view, const QByteArray& imageBytes,
                                                             const StickyImageCropper& cropper);

}  // namespace app
