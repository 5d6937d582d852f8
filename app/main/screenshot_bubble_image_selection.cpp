#include "app/main/screenshot_bubble_image_selection.h"


#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/foundation/storage/user_file.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/log.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {
namespace {

struct DecodedFile {
  QString readError;  // set when the file could not be read (or is no regular file, or too large)
  QSize size;         // empty when the bytes are no image
};

DecodedFile readAndDecode(const QString& path) {
  UserFileBytes file = readUserFile(path);
  if (!file.bytes) return {file.error, QSize()};
  const UserImage image = decodeUserImage(std::move(*file.bytes), path);
  return {QString(), image.image.isNull() ? QSize() : image.image.size()};
}

}  // namespace

QCoro::Task<void> selectImageFromScreenshotBubble(ScreenshotBubbleImageSelection selection) {
  if (!selection.files) co_return;
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("图片"), {"png", "jpg", "jpeg", "webp", "bmp"}}};
  QFuture<QStringList> choosing = selection.files->select(request);
  const QStringList chosen = co_await choosing;
  if (chosen.isEmpty()) co_return;
  const QString path = chosen.front();

  QFuture<DecodedFile> decoding = QtConcurrent::run([path] { return readAndDecode(path); });
  const DecodedFile decoded = co_await decoding;
  if (!decoded.readError.isEmpty()) {
    throw ChannelError(QString::fromLatin1(kBubbleImageRefused), QStringLiteral("图片无法读取：") + decoded.readError);
  }
  if (decoded.size.isEmpty()) {
    common::debugLog("screenshot-bubble", QStringLiteral("selected image could not be decoded"));
    throw ChannelError(QString::fromLatin1(kBubbleImageRefused), QStringLiteral("图片无法解码：") + path);
  }
  const std::shared_ptr<InputFileRule> rule = selection.inputRule.lock();
  if (!rule) co_return;  // the main window's services are gone
  // The tool that shows it reads the file back through the main window.
  rule->allowChosenFile(path);

  ToolInput input;
  input.assetId = QStringLiteral("upload-%1").arg(selection.clock->wallMicros());
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.revision = selection.clock->wallMicros();
  input.width = decoded.size.width();
  input.height = decoded.size.height();
  co_await selection.open(std::move(input));
}

}  // namespace app
