#pragma once

#include <QByteArray>
#include <QString>

namespace common {
class Clock;
}

namespace app {

// The user's own bubble images, in "screenshot-bubble-images" under the application-support
// folder. Removal is confined to that folder.
class ScreenshotBubbleImageStore {
 public:
  explicit ScreenshotBubbleImageStore(QString applicationSupportDirectory, const common::Clock* clock = nullptr);

  QString folder() const;
  // Writes the bytes unchanged to "bubble-<microseconds>.png"; throws FileSystemError.
  QString save(const QByteArray& bytes) const;
  // Deletes only an existing file inside the folder; anything else is ignored. Throws
  // FileSystemError when an eligible file cannot be deleted.
  void remove(const QString& path) const;

 private:
  QString base_;
  const common::Clock* clock_;
};

}  // namespace app
