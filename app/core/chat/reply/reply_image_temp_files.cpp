#include "app/core/chat/reply/reply_image_temp_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#include "app/core/capture/flushed_file.h"
#include "common/private_temp.h"

namespace app {

namespace {

QString privateFolder(const QString& folder) {
  if (!folder.isEmpty()) return folder;
  const auto checked = common::privateTempDirChecked();
  if (!checked) throw std::runtime_error("the private temporary folder is not usable");
  return *checked;
}

}  // namespace

QString writeReplyImageTempFile(const QString& folder, const QString& prefix, QByteArrayView png) {
  const QString dir = privateFolder(folder);
  removeReplyImageTempFiles(dir, kReplyImageTempFileAge);
  qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
  for (int attempt = 0; attempt < 16; ++attempt, ++micros) {
    const common::ExclusiveTempFile file =
        common::createExclusiveTempFileIn(dir, prefix + QString::number(micros) + QStringLiteral(".png"));
    if (!file.ok()) continue;
    writeDescriptorFlushed(file.fd, file.path, png);
    return file.path;
  }
  throw std::runtime_error(("no new image file could be created in " + dir).toStdString());
}

void removeReplyImageTempFiles(const QString& folder, std::chrono::seconds maxAge) {
  const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-maxAge.count());
  const QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("quorvel_reply_*.png"), QStringLiteral("tolvane_ai_crop_*.png")},
                                                QDir::Files | QDir::System | QDir::Hidden);
  for (const QFileInfo& file : files) {
    if (file.isSymLink() || file.lastModified() > oldest) continue;
    QFile::remove(file.absoluteFilePath());
  }
}

}  // namespace app
