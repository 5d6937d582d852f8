#include "app/features/chat/ai_image_crop_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"

namespace app {
namespace {

void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

void drag(QWidget* area, QPointF from, QPointF to) {
  send(area, QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(area, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  send(area, QEvent::MouseMove, to, Qt::LeftButton);
  send(area, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class AiImageCropDialogTest : public ::testing::Test {
 protected:
  AiImageCropDialogTest() {
    window.resize(1000, 760);
    window.show();
  }
  QFuture<std::optional<AiCropRect>> open(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    auto future = showAiImageCropDialog(&window, image, width, height);
    settle();
    return future;
  }
  AiImageCropDialog* dialog() const {
    const auto routes = AppModalRoute::openRoutes(&window);
    return routes.isEmpty() ? nullptr : qobject_cast<AiImageCropDialog*>(routes.back()->content());
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QWidget window;
};

TEST_F(AiImageCropDialogTest, ConfirmingAtOnceGivesTheInitialCrop) {
  auto future = open(1000, 500);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->sizeText(), QStringLiteral("680 × 340"));
  EXPECT_TRUE(dialog()->confirmButton()->isEnabledButton());
  EXPECT_EQ(dialog()->width(), 720);
  EXPECT_LE(dialog()->height(), 560);
  AiImageCropArea* area = dialog()->area();
  EXPECT_NEAR(static_cast<double>(area->width()) / area->height(), 2.0, 0.02);
  auto* confirm = dialog()->confirmButton()->findChild<ThemePrimaryButton*>();
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton);
  settle();
  ASSERT_TRUE(future.isFinished());
  ASSERT_TRUE(future.result().has_value());
  EXPECT_EQ(*future.result(), initialCropRect());
}

TEST_F(AiImageCropDialogTest, DragsDrawANewRectangleClampedToTheImage) {
  auto future = open(1000, 500);
  ASSERT_NE(dialog(), nullptr);
  AiImageCropArea* area = dialog()->area();
  const QPointF upperLeft(area->width() * 0.25, area->height() * 0.25);
  const QPointF lowerRight(area->width() * 0.75, area->height() * 0.75);
  drag(area, lowerRight, upperLeft);
  const AiCropRect backwards = area->crop();
  drag(area, upperLeft, lowerRight);
  EXPECT_EQ(area->crop(), backwards);
  EXPECT_NEAR(backwards.left, 0.25, 0.01);
  EXPECT_NEAR(backwards.bottom, 0.75, 0.01);
  EXPECT_EQ(dialog()->sizeText(), QStringLiteral("%1 × %2")
                                      .arg(cropPixelSize(backwards, 1000, 500).width())
                                      .arg(cropPixelSize(backwards, 1000, 500).height()));

  drag(area, upperLeft, QPointF(area->width() + 200, -300));
  EXPECT_DOUBLE_EQ(area->crop().right, 1.0);
  EXPECT_DOUBLE_EQ(area->crop().top, 0.0);

  // A tap keeps the rectangle; a sliver too thin to use turns the confirm button off.
  const AiCropRect before = area->crop();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(area->crop(), before);
  drag(area, upperLeft, upperLeft + QPointF(area->width() * 0.5, 3));
  EXPECT_FALSE(isUsableCrop(area->crop()));
  EXPECT_FALSE(dialog()->confirmButton()->isEnabledButton());

  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(future.isFinished());
  EXPECT_FALSE(future.result().has_value());
}

TEST_F(AiImageCropDialogTest, AZeroImageHeightCountsAsOne) {
  auto future = open(2, 0);
  ASSERT_NE(dialog(), nullptr);
  AiImageCropArea* area = dialog()->area();
  ASSERT_GT(area->height(), 0);
  EXPECT_NEAR(static_cast<double>(area->width()) / area->height(), 2.0, 0.02);
  EXPECT_EQ(dialog()->sizeText(), QStringLiteral("1 × 0"));
  AppModalRoute::closeWith(dialog());
  settle();
  EXPECT_FALSE(future.result().has_value());
}

}  // namespace
}  // namespace app
