#include "app/features/settings/screenshot_bubble_appearance_dialog.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "app/shared/image_crop/edit_avatar_dialog.h"
#include "app/features/settings/bubble_image_cache.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/screenshot_bubble_config_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_switch.h"

namespace app {
namespace {

using testing::PageWindow;

class BubbleAppearanceTest : public ::testing::Test {
 protected:
  QString storedImage() { return store.save(QByteArray("png")); }
  void open(ScreenshotBubbleAppearance appearance) {
    editor = new ScreenshotBubbleAppearanceDialog(std::move(appearance), {&store, {}});
    result = showAppDialog<BubbleAppearanceChoice>(window.window.get(),
                                                   static_cast<AppDialog*>(ScreenshotBubbleAppearanceDialog::inFrame(editor)));
    PageWindow::settle();
  }
  ScreenshotBubbleAppearance withImages(const QStringList& paths, const QString& selected = "logo") {
    return ScreenshotBubbleAppearance().copyWith({.customImagePaths = paths, .selectedId = selected});
  }
  std::optional<BubbleAppearanceChoice> closedWith() {
    (void)QTest::qWaitFor([&] { return result.isFinished(); }, 2000);
    return result.isFinished() ? result.result() : std::nullopt;
  }

  QApplication& app = testing::testApp();
  QTemporaryDir support;
  ScreenshotBubbleImageStore store{support.path()};
  PageWindow window{new QWidget, {600, 600}};
  ScreenshotBubbleAppearanceDialog* editor = nullptr;
  QFuture<std::optional<BubbleAppearanceChoice>> result;
};

TEST_F(BubbleAppearanceTest, FourImagesDisableTheUploadAndTilesAreNumberedByPosition) {
  const QStringList images{storedImage(), storedImage(), storedImage(), storedImage()};
  open(withImages(images));
  EXPECT_FALSE(editor->canUpload());
  editor->removeImage(images[0]);
  PageWindow::settle();
  QStringList labels;
  for (ScreenshotBubbleChoiceTile* t : editor->tiles())
    if (t->label().startsWith("自定义")) labels << t->label();
  EXPECT_EQ(labels, (QStringList{"自定义 1", "自定义 2", "自定义 3"}));
}

TEST_F(BubbleAppearanceTest, PetsDisableTheRingButKeepTheStoredValue) {
  open(ScreenshotBubbleAppearance().copyWith({.selectedId = "bubble:deep_space_blue", .showBorder = true}));
  EXPECT_TRUE(editor->borderSwitch()->value());
  editor->select("pet:deep_space_blue");
  PageWindow::settle();
  EXPECT_FALSE(editor->borderSwitch()->value());
  EXPECT_FALSE(editor->borderSwitch()->isEnabledSwitch());
  editor->select("bubble:morning_pine");
  PageWindow::settle();
  EXPECT_TRUE(editor->borderSwitch()->value());
}

TEST_F(BubbleAppearanceTest, RemovingAStoredImageDefersItsDeletionToTheConfiguration) {
  const QString kept = storedImage();
  const QString removed = storedImage();
  open(withImages({kept, removed}, ScreenshotBubbleAppearance::customId(removed)));
  editor->removeImage(removed);
  PageWindow::settle();
  editor->save();
  const std::optional<BubbleAppearanceChoice> choice = closedWith();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->appearance.selectedId(), "logo");
  EXPECT_EQ(choice->appearance.customImagePaths(), QStringList{kept});
  EXPECT_EQ(choice->removedStoredImages, QStringList{removed});
  EXPECT_TRUE(QFile::exists(removed));  // the configuration still lists it until it is saved
}

TEST_F(BubbleAppearanceTest, CancelDeletesOnlyOwnUploadsAndNeverAPathOutsideTheFolder) {
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("mine.png");
  QFile f(outside);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  const QString stored = storedImage();
  open(withImages({stored, outside}));
  editor->removeImage(stored);
  editor->removeImage(outside);
  editor->cancel();
  EXPECT_FALSE(closedWith().has_value());
  EXPECT_TRUE(QFile::exists(stored));
  EXPECT_TRUE(QFile::exists(outside));
  store.remove(outside);  // the store itself refuses paths outside its folder
  EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(BubbleAppearanceTest, AnUploadIsCroppedStoredAndSelectedAndCancelDeletesIt) {
  QImage picture(300, 200, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const QString source = support.filePath("photo.png");
  ASSERT_TRUE(picture.save(source));
  editor = new ScreenshotBubbleAppearanceDialog(
      ScreenshotBubbleAppearance(),
      {&store, [source]() -> QCoro::Task<std::optional<QString>> { co_return source; }});
  result = showAppDialog<BubbleAppearanceChoice>(window.window.get(),
                                                 static_cast<AppDialog*>(ScreenshotBubbleAppearanceDialog::inFrame(editor)));
  PageWindow::settle();
  ASSERT_TRUE(editor->canUpload());
  editor->uploadImage();
  EditAvatarDialog* crop = nullptr;
  (void)QTest::qWaitFor([&] { return (crop = window.window->findChild<EditAvatarDialog*>()) != nullptr; }, 2000);
  ASSERT_NE(crop, nullptr);
  crop->save();
  (void)QTest::qWaitFor([&] { return !editor->createdPaths().isEmpty(); }, 3000);
  ASSERT_EQ(editor->createdPaths().size(), 1);
  const QString written = editor->createdPaths().first();
  EXPECT_TRUE(written.startsWith(store.folder()));
  EXPECT_EQ(QImage(written).size(), QSize(256, 256));
  EXPECT_EQ(editor->working().selectedId(), ScreenshotBubbleAppearance::customId(written));
  editor->cancel();
  EXPECT_FALSE(closedWith().has_value());
  EXPECT_FALSE(QFile::exists(written));
}

TEST_F(BubbleAppearanceTest, ACustomImageIsDecodedOnceOffThePaintAndKept) {
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  picture.save(&buffer, "PNG");
  const QString path = store.save(png);
  open(withImages({path}, ScreenshotBubbleAppearance::customId(path)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->images()->image(path).isNull(); }, 3000));
  const QImage decoded = editor->images()->image(path);
  EXPECT_EQ(decoded.size(), QSize(64, 64));
  EXPECT_FALSE(editor->images()->isPending(path));
  for (ScreenshotBubbleChoiceTile* tile : editor->tiles()) tile->repaint();
  EXPECT_EQ(editor->images()->image(path).cacheKey(), decoded.cacheKey());  // painted from the kept image
  // The selected tile shows the picture in its circle.
  ScreenshotBubbleChoiceTile* mine = nullptr;
  for (ScreenshotBubbleChoiceTile* tile : editor->tiles())
    if (tile->label() == "自定义 1") mine = tile;
  ASSERT_NE(mine, nullptr);
  const QColor centre = mine->grab().toImage().pixelColor(43, 43);
  EXPECT_GT(centre.blue(), 200);
  EXPECT_LT(centre.red(), 60);
}

}  // namespace
}  // namespace app
