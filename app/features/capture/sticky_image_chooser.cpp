#include "app/features/capture/sticky_image_chooser.h"

#include <QDateTime>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/shared/widgets/annotation/sticky_image_crop.h"
#include "app/core/annotation/sticky_image_storage.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/foundation/storage/user_file.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {

QCoro::Task<std::optional<QString>> chooseStickyImage(platform::FileSelector* files, QWidget* view,
                                                      platform::WindowManager* window, QString applicationSupport) {
  if (!files) co_return std::nullopt;
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("便签图片"), {"png", "jpg", "jpeg", "webp", "bmp"}}};
  QPointer<QWidget> guard(view);
  const QStringList chosen = co_await files->select(request);
  if (chosen.isEmpty() || !guard) co_return std::nullopt;
  const QString path = chosen.first();
  QFuture<UserFileBytes> reading = QtConcurrent::run([path] { return readUserFile(path); });
  const UserFileBytes file = co_await reading;
  if (!file.bytes) throw CaptureError(QStringLiteral("无法读取图片：") + file.error);
  if (!guard) co_return std::nullopt;
  const QByteArray& bytes = *file.bytes;
  QWidget* target = guard;
  const std::optional<QByteArray> cropped = co_await showStickyImageCropDialog(target, bytes, window);
  if (!cropped || !guard) co_return std::nullopt;
  const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
  const SavedStickyImage saved = co_await saveStickyImageBytes(applicationSupport, *cropped, now);
  if (saved.path.isEmpty()) throw CaptureError(saved.error);
  co_return saved.path;
}

}  // namespace app
