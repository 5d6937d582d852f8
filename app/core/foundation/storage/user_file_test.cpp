#include "app/core/foundation/storage/user_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

#include <array>
#include <chrono>

namespace app {
namespace {

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xffffffffu;
  for (char c : data) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A real PNG whose header claims other dimensions (with a valid header checksum).
QByteArray pngClaiming(quint32 width, quint32 height) {
  QByteArray bytes = pngOf(QSize(2, 2));
  qToBigEndian(width, bytes.data() + 16);
  qToBigEndian(height, bytes.data() + 20);
  qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
  return bytes;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(UserFile, ReadsRegularFilesAndRefusesTheRestWithoutBlocking) {
  QTemporaryDir dir;
  const QString good = write(dir, "good.png", pngOf(QSize(3, 2)));
  const UserImage image = readUserImage(good);
  EXPECT_TRUE(image.error.isEmpty()) << image.error.toStdString();
  EXPECT_EQ(image.image.size(), QSize(3, 2));

  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString zero = dir.filePath("zero.png");
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  const QString big = dir.filePath("big.png");
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize((64ll << 20) + 1));  // sparse: costs no disk
  }
  struct Case {
    QString path;
    QString error;
  };
  const Case cases[] = {
      {fifo, QStringLiteral("不是普通文件，未读取：") + fifo},
      {zero, QStringLiteral("不是普通文件，未读取：") + zero},
      {dir.path(), QStringLiteral("不是普通文件，未读取：") + dir.path()},
      {big, QStringLiteral("文件超过 64 MB，未读取：") + big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto start = std::chrono::steady_clock::now();
    const UserFileBytes read = readUserFile(c.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(readUserImage(c.path).error, c.error);
  }
  EXPECT_TRUE(readUserFile(dir.filePath("missing")).error.startsWith(QStringLiteral("文件无法打开：")));
}

TEST(UserFile, ImagesAreCheckedByTheirHeaderBeforeDecoding) {
  QTemporaryDir dir;
  const QString text = write(dir, "notes.png", "just some text");
  EXPECT_EQ(readUserImage(text).error, QStringLiteral("不是可识别的图片：") + text);
  EXPECT_TRUE(readUserImage(text).image.isNull());
  EXPECT_TRUE(readUserImage(text).noPicture);

  // 100 000 x 100 000 claimed by a 2 x 2 file: refused from the header, nothing decoded.
  const QString huge = write(dir, "huge.png", pngClaiming(100000, 100000));
  EXPECT_EQ(readUserImage(huge).error, QStringLiteral("图片尺寸 100000×100000 过大，未打开：") + huge);
  EXPECT_FALSE(readUserImage(huge).noPicture);

  // Under a small pixel limit the same rule holds for honest files.
  const QString wide = write(dir, "wide.png", pngOf(QSize(40, 30)));
  EXPECT_FALSE(readUserImage(wide, {.maxBytes = 1 << 20, .maxPixels = 1000}).error.isEmpty());
  EXPECT_EQ(readUserImage(wide, {.maxBytes = 1 << 20, .maxPixels = 1200}).image.size(), QSize(40, 30));

  const QString truncated = write(dir, "cut.png", pngOf(QSize(50, 50)).left(60));
  EXPECT_EQ(readUserImage(truncated).error, QStringLiteral("图片无法解码：") + truncated);
}

}  // namespace
}  // namespace app
