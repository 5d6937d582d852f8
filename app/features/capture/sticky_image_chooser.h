#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace platform {
class FileSelector;
class WindowManager;
}  // namespace platform

namespace app {

// A user picture for a sticky note: one image file chosen with the picker, cropped in the crop
// dialog over `view` and stored among the annotation assets. The stored file's path, or none
// when the user cancels; a file that cannot be read or stored fails with the reason.
QCoro::Task<std::optional<QString>> chooseStickyImage(platform::FileSelector* files, QWidget* view,
                                                      platform::WindowManager* window, QString applicationSupport);

}  // namespace app
