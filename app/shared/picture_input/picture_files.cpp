#include "app/shared/picture_input/picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "app/core/foundation/storage/user_file.h"
#include "common/private_temp.h"

namespace app {

QRectF mapCropOntoSource(const QRectF& sel, const QRectF& base, double a, double b) {
  a = std::max(a, 1.0);
  b = std::max(b, 1.0);
  return QRectF(base.left() + sel.left() / a * base.width(), base.top() + sel.top() / b * base.height(),
                sel.width() / a * base.width(), sel.height() / b * base.height());
}

QRectF clampCropToImage(const QRectF& r, double w, double h) {
  const double left = std::clamp(r.left(), 0.0, std::max(w - 1, 0.0));
  const double top = std::clamp(r.top(), 0.0, std::max(h - 1, 0.0));
  const double right = std::clamp(r.right(), left + 1, std::max(w, left + 1));
  const double bottom = std::clamp(r.bottom(), top + 1, std::max(h, top + 1));
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

namespace {

// Writes `bytes` to a new file of that name in the private temporary folder: the path, or an error
// that starts with `failure`.
std::pair<QString, QString> writePrivateCopy(const QByteArray& bytes, const QString& name, const QString& failure) {
  const common::ExclusiveTempFile file = common::createExclusiveTempFile(name);
  if (!file.ok()) return {QString(), failure + file.error};
  QFile out;
  if (!out.open(file.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(file.fd);
    return {QString(), failure + file.path};
  }
  const bool written = out.write(bytes) == bytes.size() && out.flush();
  out.close();
  if (!written) return {QString(), failure + file.path};
  return {file.path, QString()};
}

// An uploaded picture staged at `path` at `micros`, the time that names it.
StagedPicture stagedUpload(const QString& path, qint64 micros, const QImage& image) {
  ToolInput input;
  input.assetId = QStringLiteral("upload-%1").arg(micros);
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.revision = micros;
  input.width = image.width();
  input.height = image.height();
  return {input, QString()};
}

}  // namespace

PictureCrop cutPictureCrop(const QString& sourcePath, const QRectF& selection, std::optional<QRectF> base,
                           std::optional<double> displayedWidth, std::optional<double> displayedHeight,
                           const common::Clock& clock, const QString& tool) {
  QImageReader reader(sourcePath);
  const QImage source = reader.read();
  if (source.isNull()) return {std::nullopt, {}, QStringLiteral("原始图片无法解码")};
  const QRectF whole(0, 0, source.width(), source.height());
  const QRectF from = base.value_or(whole);
  const double a = displayedWidth.value_or(std::round(selection.width()));
  const double b = displayedHeight.value_or(std::round(selection.height()));
  const QRectF clamped = clampCropToImage(mapCropOntoSource(selection, from, a, b), source.width(), source.height());
  const QRect cut(int(std::lround(clamped.left())), int(std::lround(clamped.top())),
                  std::max(int(std::lround(clamped.width())), 1), std::max(int(std::lround(clamped.height())), 1));
  const QImage pixels = source.copy(cut);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!pixels.save(&buffer, "PNG")) return {std::nullopt, {}, QStringLiteral("裁剪图片无法编码")};
  const qint64 micros = clock.wallMicros();
  const auto [path, error] =
      writePrivateCopy(png, QStringLiteral("tolvane_%1_crop_%2.png").arg(tool).arg(micros), QStringLiteral("裁剪图片无法写入："));
  if (path.isEmpty()) return {std::nullopt, {}, error};
  ToolInput input;
  input.assetId = QStringLiteral("%1-crop-%2").arg(tool).arg(micros);
  input.kind = ToolInputKind::screenshot;
  input.path = path;
  input.revision = micros;
  input.width = pixels.width();
  input.height = pixels.height();
  return {input, clamped, QString()};
}

StagedPicture stagePickedPicture(const QString& chosenPath, const common::Clock& clock) {
  UserFileBytes file = readUserFile(chosenPath);
  if (!file.bytes) return {std::nullopt, QStringLiteral("图片无法读取：") + file.error};
  const UserImage picked = decodeUserImage(std::move(*file.bytes), chosenPath);
  if (picked.image.isNull()) {
    return {std::nullopt, picked.noPicture ? QStringLiteral("图片无法解码，旧输入仍保留") : picked.error};
  }
  const QByteArray& bytes = picked.bytes;
  const QImage& image = picked.image;
  const QString suffix = QString::fromLatin1(picked.format).toLower();
  const qint64 micros = clock.wallMicros();
  const auto [path, error] = writePrivateCopy(
      bytes, QStringLiteral("tolvane_ocr_upload_%1.%2").arg(micros).arg(suffix.isEmpty() ? QStringLiteral("img") : suffix),
      QStringLiteral("图片无法暂存："));
  if (path.isEmpty()) return {std::nullopt, error};
  return stagedUpload(path, micros, image);
}

StagedPicture stagePastedPicture(const QImage& image, const common::Clock& clock) {
  if (image.isNull()) return {std::nullopt, QStringLiteral("剪贴板中没有图片")};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {std::nullopt, QStringLiteral("粘贴的图片无法编码")};
  const qint64 micros = clock.wallMicros();
  const auto [path, error] =
      writePrivateCopy(png, QStringLiteral("tolvane_ocr_upload_%1.png").arg(micros), QStringLiteral("图片无法暂存："));
  if (path.isEmpty()) return {std::nullopt, error};
  return stagedUpload(path, micros, image);
}

}  // namespace app
