#include "app/core/annotation/sticky_image_storage.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <unistd.h>

namespace app {

QFuture<SavedStickyImage> saveStickyImageBytes(const QString& applicationSupportDirectory, const QByteArray& pngBytes,
                                               qint64 nowMicros) {
  return QtConcurrent::run([applicationSupportDirectory, pngBytes, nowMicros]() -> SavedStickyImage {
    const QString folder = QDir(applicationSupportDirectory).filePath(QStringLiteral("Tolvane/annotation-assets"));
    if (!QDir().mkpath(folder)) return {{}, QStringLiteral("cannot create folder %1").arg(folder)};
    const QString path = QDir(folder).filePath(QStringLiteral("tolvane_sticky_crop_%1.png").arg(nowMicros));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return {{}, QStringLiteral("cannot open %1: %2").arg(path, file.errorString())};
    if (file.write(pngBytes) != pngBytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
      return {{}, QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {path, {}};
  });
}

}  // namespace app
