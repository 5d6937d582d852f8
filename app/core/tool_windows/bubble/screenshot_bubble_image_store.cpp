#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/foundation/storage/app_errors.h"
#include "common/clock.h"

namespace app {

ScreenshotBubbleImageStore::ScreenshotBubbleImageStore(QString applicationSupportDirectory, const common::Clock* clock)
    : base_(std::move(applicationSupportDirectory)), clock_(clock ? clock : &common::systemClock()) {}

QString ScreenshotBubbleImageStore::folder() const {
  return QDir::cleanPath(QDir(base_).absoluteFilePath(QStringLiteral("screenshot-bubble-images")));
}

QString ScreenshotBubbleImageStore::save(const QByteArray& bytes) const {
  const QString dir = folder();
  if (!QDir().mkpath(dir)) throw FileSystemError(QStringLiteral("cannot create the bubble image folder"), dir);
  const QString path = dir + QStringLiteral("/bubble-%1.png").arg(clock_->wallMicros());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw FileSystemError(file.errorString(), path);
  if (file.write(bytes) != bytes.size() || !file.flush()) throw FileSystemError(file.errorString(), path);
  return path;
}

void ScreenshotBubbleImageStore::remove(const QString& path) const {
  const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (!target.startsWith(folder() + QLatin1Char('/'))) return;
  QFileInfo info(target);
  if (!info.exists() && !info.isSymLink()) return;
  QFile file(target);
  if (!file.remove()) throw FileSystemError(file.errorString(), target);
}

}  // namespace app
