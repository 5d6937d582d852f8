#pragma once

#include <QByteArray>
#include <QFuture>

#include <optional>

class QWidget;

namespace platform {
class WindowManager;
}

namespace app {

// Lets the user crop an image file's bytes to a sticky note's 16:9 picture: the image crop
// dialog over `view`, which a click beside it does not close, with the view's window kept on top
// and focused meanwhile and its on-top setting put back afterwards. Resolves with 1280 x 720 PNG
// bytes, or none when the user cancels or the view is no longer shown.
QFuture<std::optional<QByteArray>> showStickyImageCropDialog(QWidget* view, const QByteArray& imageBytes,
                                                             platform::WindowManager* window);

}  // namespace app
