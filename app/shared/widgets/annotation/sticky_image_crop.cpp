#include "app/shared/widgets/annotation/sticky_image_crop.h"

#include "app/shared/image_crop/edit_avatar_dialog.h"
#include "common/log.h"
#include "platform/plugins/window_manager/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace app {

QFuture<std::optional<QByteArray>> showStickyImageCropDialog(QWidget* view, const QByteArray& imageBytes,
                                                             platform::WindowManager* window) {
  // The remembered setting; never read means never restored.
  std::optional<bool> wasOnTop;
  QPointer<platform::WindowManager> manager(window);
  if (!window || !window->window()) {
    common::debugLog("sticky-crop", QStringLiteral("failed to activate native window: no window for the view"));
  } else {
    wasOnTop = window->isAlwaysOnTop();
    window->setAlwaysOnTop(true);
    window->focus();
  }
  auto restore = [manager, wasOnTop] {
    if (!wasOnTop) return;
    if (!manager || !manager->window()) {
      common::debugLog("sticky-crop", QStringLiteral("failed to restore native window: the window is gone"));
      return;
    }
    manager->setAlwaysOnTop(*wasOnTop);
    manager->focus();
  };
  if (!view || !view->isVisible()) {
    restore();
    return QtFuture::makeReadyFuture(std::optional<QByteArray>());
  }
  auto dialog = showEditAvatarDialog(view, EditAvatarDialogParams::stickyNotePicture(imageBytes),
                                     [](AppModalOptions& options) {
                                       options.barrierColor = QColor::fromRgba(0xD9000000);
                                       options.barrierDismissible = false;
                                     });
  // Put the window back whether the dialog gave bytes, none or an error; an error goes on.
  return dialog.then(QtFuture::Launch::Sync, [restore](QFuture<std::optional<QByteArray>> done) {
    restore();
    return done.result();
  });
}

}  // namespace app
