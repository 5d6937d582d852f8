#include "app/shared/widgets/annotation/sticky_image_crop.h"

#include "app/shared/image_crop/edit_avatar_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "platform/plugins/window_manager/window_manager.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

int argc = 1;
char name[] = "sticky_image_crop_test";
char* argv[] = {name, nullptr};

QByteArray smallPng() {
  QImage image(64, 36, QImage::Format_ARGB32);
  image.fill(0xFF3366CC);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class StickyImageCrop : public ::testing::Test {
 protected:
  // Never destroyed: Qt's own statics may outlive a static application object.
  static void SetUpTestSuite() {
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  EditAvatarDialog* editor() const { return window.findChild<EditAvatarDialog*>(); }
  std::optional<QByteArray> wait(QFuture<std::optional<QByteArray>> f) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 5000));
    return f.isFinished() ? f.result() : std::nullopt;
  }

  QWidget window;
  platform::WindowManager manager{&window};
};

TEST_F(StickyImageCrop, KeepsTheWindowOnTopWhileOpenAndPutsItBackOnCancel) {
  auto result = showStickyImageCropDialog(&window, smallPng(), &manager);
  QApplication::processEvents();
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(manager.isAlwaysOnTop());
  EXPECT_EQ(editor()->params().title, QStringLiteral("裁剪便签图片"));

  // A click beside the card does not close it; the close button does, without a result.
  AppModalRoute* route = AppModalRoute::of(editor());
  ASSERT_NE(route, nullptr);
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  QApplication::processEvents();
  EXPECT_FALSE(result.isFinished());
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_FALSE(wait(result).has_value());
  EXPECT_FALSE(manager.isAlwaysOnTop());
}

TEST_F(StickyImageCrop, GivesTheCroppedPictureAndKeepsAnOnTopWindowOnTop) {
  manager.setAlwaysOnTop(true);
  auto result = showStickyImageCropDialog(&window, smallPng(), &manager);
  QApplication::processEvents();
  ASSERT_NE(editor(), nullptr);
  QWidget* save = window.findChild<QWidget*>(QStringLiteral("save-avatar-button"));
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(save->width() / 2, 20));
  const auto png = wait(result);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(1280, 720));
  EXPECT_TRUE(manager.isAlwaysOnTop());
}

TEST_F(StickyImageCrop, AHiddenViewOrNoWindowGivesNoneOrStillCrops) {
  QWidget hidden;
  EXPECT_FALSE(wait(showStickyImageCropDialog(&hidden, smallPng(), &manager)).has_value());
  EXPECT_FALSE(manager.isAlwaysOnTop());

  // Without a window manager the on-top step is only logged; the dialog still opens.
  auto result = showStickyImageCropDialog(&window, smallPng(), nullptr);
  QApplication::processEvents();
  ASSERT_NE(editor(), nullptr);
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_FALSE(wait(result).has_value());
}

}  // namespace
}  // namespace app
