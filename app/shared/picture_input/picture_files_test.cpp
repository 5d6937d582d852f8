// Crop and staged picture files: selections mapped through an earlier crop, private copies of
// picked pictures, and the files refused.
#include "app/shared/picture_input/picture_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/private_temp.h"

namespace app {
namespace {

TEST(PictureFilesTest, SelectionsMapThroughTheFirstCropAndAreClamped) {
  EXPECT_EQ(mapCropOntoSource(QRectF(10, 10, 20, 20), QRectF(100, 50, 200, 100), 100, 50), QRectF(120, 70, 40, 40));
  EXPECT_EQ(clampCropToImage(QRectF(-20, 90, 500, 40), 300, 100), QRectF(0, 90, 300, 10));
  EXPECT_EQ(clampCropToImage(QRectF(299.5, 99.5, 0, 0), 300, 100), QRectF(299, 99, 1, 1));

  QTemporaryDir folder;
  QImage image(300, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString path = folder.filePath("source.png");
  ASSERT_TRUE(image.save(path));
  common::ManualClock clock;
  const PictureCrop cut = cutPictureCrop(path, QRectF(10, 10, 0, 0), std::nullopt, 300.0, 100.0, clock, QStringLiteral("ocr"));
  ASSERT_TRUE(cut.input.has_value()) << cut.error.toStdString();
  EXPECT_EQ(cut.input->width, 1) << "a zero-size selection still cuts one pixel";
  EXPECT_TRUE(cut.input->path.endsWith(QStringLiteral("tolvane_ocr_crop_%1.png").arg(clock.wallMicros())));
  EXPECT_EQ(QFile(cut.input->path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  QFile::remove(cut.input->path);
  EXPECT_EQ(cutPictureCrop(folder.filePath("missing.png"), QRectF(0, 0, 5, 5), std::nullopt, 5.0, 5.0, clock,
                           QStringLiteral("ocr"))
                .error,
            "原始图片无法解码");
}

// A picked file is copied into the private temporary folder, byte for byte, since the main
// window's OCR reads only from there, the capture folders and the history.
TEST(PictureFilesTest, APickedImageIsStagedInThePrivateFolder) {
  QTemporaryDir folder;
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString path = folder.filePath("holiday.jpg");
  ASSERT_TRUE(image.save(path, "JPEG"));
  common::ManualClock clock;
  const StagedPicture picked = stagePickedPicture(path, clock);
  ASSERT_TRUE(picked.input.has_value()) << picked.error.toStdString();
  EXPECT_EQ(picked.input->kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(QSize(picked.input->width.value_or(0), picked.input->height.value_or(0)), QSize(64, 48));
  EXPECT_TRUE(picked.input->path.startsWith(common::privateTempDir()));
  EXPECT_TRUE(picked.input->path.endsWith(".jpeg"));
  QFile staged(picked.input->path), original(path);
  ASSERT_TRUE(staged.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(staged.readAll(), original.readAll());
  QFile::remove(picked.input->path);

  const QString text = folder.filePath("notes.png");
  QFile bad(text);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("not a picture") > 0);
  bad.close();
  EXPECT_EQ(stagePickedPicture(text, clock).error, "图片无法解码，旧输入仍保留");
  EXPECT_TRUE(stagePickedPicture(folder.filePath("missing.png"), clock).error.startsWith("图片无法读取："));
  // A FIFO would block a plain open for ever: it is refused at once, as is a link to a device.
  const QString fifo = folder.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(stagePickedPicture(fifo, clock).error, "图片无法读取：不是普通文件，未读取：" + fifo);
  const QString device = folder.filePath("zero.png");
  ASSERT_TRUE(QFile::link("/dev/zero", device));
  EXPECT_EQ(stagePickedPicture(device, clock).error, "图片无法读取：不是普通文件，未读取：" + device);
}

}  // namespace
}  // namespace app
