#include "app/core/chat/reply/draft_image_crop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/core/chat/session/ai_image_crop.h"

namespace app {
namespace {

TEST(DraftImageCropTest, TheInitialCropOfAWideImageIsWrittenPrivately) {
  QTemporaryDir dir;
  QImage image(1000, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(160, 80, qRgb(255, 0, 0));
  const QRect pixels = cropPixelRect(initialCropRect(), image.width(), image.height());
  const ToolInput crop = writeDraftImageCrop(image, pixels, dir.path(), 1234567);
  EXPECT_EQ(crop.assetId, QStringLiteral("ai-crop-1234567"));
  EXPECT_EQ(crop.kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(crop.revision, 1234567);
  EXPECT_EQ(crop.width, 680);
  EXPECT_EQ(crop.height, 340);
  EXPECT_TRUE(QFileInfo(crop.path).fileName().startsWith(QStringLiteral("tolvane_ai_crop_")));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(crop.path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const QImage written(crop.path);
  EXPECT_EQ(written.size(), QSize(680, 340));
  EXPECT_EQ(written.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(DraftImageCropTest, AnUnwritableFolderFailsWithoutAFile) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  EXPECT_THROW(writeDraftImageCrop(image, QRect(0, 0, 5, 5), blocker.fileName(), 1), std::exception);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
}

}  // namespace
}  // namespace app
