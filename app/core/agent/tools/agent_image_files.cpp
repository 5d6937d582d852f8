#include "app/core/agent/tools/agent_image_files.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <stdexcept>

#include "app/core/capture/png_encoder.h"
#include "common/atomic_file.h"
#include "common/clock.h"

namespace app {

QImage readImageByContent(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
  return reader.read();
}

void writePngAtomically(const QString& path, const QImage& image) {
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) throw std::runtime_error(("无法创建父文件夹：" + parent).toStdString());
  const QByteArray png = encodePngFast(image);
  if (png.isEmpty()) throw std::runtime_error(("无法编码 PNG 图片：" + path).toStdString());
  const auto written = common::writeFileAtomically(path, png);
  if (!written) throw std::runtime_error(written.error().message.toStdString());
}

QString defaultImageOutputPath(const QString& sourcePath, const QString& tag) {
  QString stem = sourcePath;
  if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) stem.chop(4);
  return stem + QLatin1Char('.') + tag + QLatin1Char('.') + QString::number(common::systemClock().wallMicros()) +
         QStringLiteral(".png");
}

}  // namespace app
