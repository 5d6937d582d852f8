#include "app/shared/image_crop/edit_avatar_dialog.h"

#include "app/shared/widgets/app_feedback.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

int argc = 1;
char name[] = "image_crop_test";
char* argv[] = {name, nullptr};
// Never destroyed: widgets and Qt's own statics may outlive a static application object.
void ensureApplication() {
  if (!QApplication::instance()) new QApplication(argc, argv);
}

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// 200 x 100, one colour per quarter: red, green over blue, yellow.
QByteArray quartersPng() {
  QImage image(200, 100, QImage::Format_ARGB32);
  QPainter p(&image);
  p.fillRect(0, 0, 100, 50, QColor::fromRgba(kRed));
  p.fillRect(100, 0, 100, 50, QColor::fromRgba(kGreen));
  p.fillRect(0, 50, 100, 50, QColor::fromRgba(kBlue));
  p.fillRect(100, 50, 100, 50, QColor::fromRgba(kYellow));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage decode(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

// A window with a notice host, the dialog open over it.
struct Harness {
  struct Application {
    Application() { ensureApplication(); }
  } application;
  QWidget window;
  AppFeedbackHost* host;
  QFuture<std::optional<QByteArray>> result;

  explicit Harness(EditAvatarDialogParams params) {
    window.resize(900, 800);
    host = new AppFeedbackHost(new QWidget, AppFeedbackPlacement::main, &window);
    host->resize(window.size());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    result = showEditAvatarDialog(&window, std::move(params));
    QApplication::processEvents();
  }
  EditAvatarDialog* editor() const { return window.findChild<EditAvatarDialog*>(); }
  template <class W = QWidget>
  W* find(const char* objectName) const { return window.findChild<W*>(QString::fromLatin1(objectName)); }
  void click(const char* objectName) const {
    QWidget* w = find(objectName);
    ASSERT_NE(w, nullptr) << objectName;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, 20));
  }
  std::optional<QByteArray> waitForResult() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.isFinished(); }, 5000));
    return result.isFinished() ? result.result() : std::nullopt;
  }
};

TEST(EditAvatarDialog, StickyPictureIsTheVisibleWindowAtTheOutputSize) {
  Harness h(EditAvatarDialogParams::stickyNotePicture(quartersPng()));
  ASSERT_NE(h.find("avatar-crop-rectangle"), nullptr);
  EXPECT_EQ(h.find("avatar-crop-viewer")->size(), QSize(320, 180));
  h.click("save-avatar-button");
  const auto png = h.waitForResult();
  ASSERT_TRUE(png.has_value());
  const QImage out = decode(*png);
  ASSERT_EQ(out.size(), QSize(1280, 720));
  // Covered by the 2:1 picture, centred: its four quarters, corners opaque.
  EXPECT_EQ(out.pixel(100, 100), kRed);
  EXPECT_EQ(out.pixel(1180, 100), kGreen);
  EXPECT_EQ(out.pixel(100, 620), kBlue);
  EXPECT_EQ(out.pixel(1180, 620), kYellow);
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
}

TEST(EditAvatarDialog, AQuarterTurnRotatesThePictureClockwise) {
  Harness h(EditAvatarDialogParams::stickyNotePicture(quartersPng()));
  h.editor()->viewer()->zoomIn();
  h.click("avatar-crop-rotate");
  EXPECT_EQ(h.editor()->viewer()->quarterTurns(), 1);
  EXPECT_EQ(h.editor()->viewer()->viewTransform(), CropViewTransform{});  // back to zoom 1, centred
  h.click("save-avatar-button");
  const QImage out = decode(*h.waitForResult());
  // Turned clockwise the left column becomes the top row: blue, red over yellow, green.
  EXPECT_EQ(out.pixel(100, 100), kBlue);
  EXPECT_EQ(out.pixel(1180, 100), kRed);
  EXPECT_EQ(out.pixel(100, 620), kYellow);
  EXPECT_EQ(out.pixel(1180, 620), kGreen);
}

TEST(EditAvatarDialog, AvatarIsACircleWithTransparentCorners) {
  Harness h(EditAvatarDialogParams::accountAvatar(quartersPng()));
  ASSERT_NE(h.find("avatar-crop-circle"), nullptr);
  h.click("save-avatar-button");
  const QImage out = decode(*h.waitForResult());
  ASSERT_EQ(out.size(), QSize(256, 256));
  for (QPoint corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255), QPoint(20, 20)})
    EXPECT_EQ(qAlpha(out.pixel(corner)), 0) << corner.x() << "," << corner.y();
  EXPECT_EQ(out.pixel(64, 128 - 20), kRed);
  EXPECT_EQ(out.pixel(192, 128 + 20), kYellow);
}

TEST(EditAvatarDialog, ZoomStepsStopAtTheLimits) {
  Harness h(EditAvatarDialogParams::accountAvatar(quartersPng()));
  AvatarCropViewer* viewer = h.editor()->viewer();
  h.click("avatar-crop-zoom-out");
  EXPECT_EQ(viewer->viewTransform().scale, 1.0);
  for (double expected : {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4.0, 4.0}) {
    h.click("avatar-crop-zoom-in");
    EXPECT_DOUBLE_EQ(viewer->viewTransform().scale, expected);
  }
  // Zoomed about the centre, so the centre of the picture stays in the middle of the window.
  EXPECT_DOUBLE_EQ(viewer->viewTransform().offset.x(), 130 - 4 * 130);
  // Dragging cannot pull the picture's edge into the window.
  for (int drag = 0; drag < 2; ++drag) {  // 500 px in all, more than the 390 the picture can give
    QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(viewer, QPoint(255, 255));
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(255, 255));
  }
  EXPECT_EQ(viewer->viewTransform().offset, QPointF(0, 0));
}

TEST(CropViewTransform, WheelZoomKeepsThePointerPointAndThePictureCoversTheWindow) {
  const QSizeF window(320, 180);
  const CropViewTransform zoomed = CropViewTransform{}.zoomedAbout(QPointF(80, 45), 2.0, window);
  EXPECT_EQ(zoomed, (CropViewTransform{2.0, QPointF(-80, -45)}));  // (80, 45) stays put
  // At a corner the zoom out would show outside the picture: held at the edge instead.
  const CropViewTransform corner{4.0, QPointF(0, 0)};
  EXPECT_EQ(corner.zoomedAbout(QPointF(300, 170), 0.5, window).offset, QPointF(0, 0));
  EXPECT_EQ(corner.zoomedAboutCentre(0.8, window).scale, 3.2);
  EXPECT_EQ(CropViewTransform{}.zoomedAbout(QPointF(1, 1), 0.5, window), CropViewTransform{});
  EXPECT_EQ((CropViewTransform{2.0, QPointF(-100, -50)}).panned(QPointF(-500, 500), window).offset,
            QPointF(-320, 0));
}

TEST(EditAvatarDialog, AnInconsistentOutputSizeFailsAndStaysOpen) {
  EditAvatarDialogParams params = EditAvatarDialogParams::stickyNotePicture(quartersPng());
  params.outputHeight = 700;
  Harness h(params);
  h.click("save-avatar-button");
  QApplication::processEvents();
  EXPECT_FALSE(h.result.isFinished());
  EXPECT_FALSE(h.editor()->isSaving());
  ASSERT_TRUE(h.host->current().has_value());
  EXPECT_EQ(h.host->current()->message, QStringLiteral("头像裁剪失败，请重试"));
  EXPECT_EQ(h.host->current()->tone, AppFeedbackTone::error);
}

TEST(EditAvatarDialog, UndecodableBytesSaveThePlaceholderAndASecondClickIsIgnored) {
  Harness h(EditAvatarDialogParams::stickyNotePicture("not an image"));
  EXPECT_FALSE(h.editor()->viewer()->hasPicture());
  h.click("save-avatar-button");
  EXPECT_TRUE(h.editor()->isSaving());
  h.click("save-avatar-button");
  const auto png = h.waitForResult();
  ASSERT_TRUE(png.has_value());
  const QImage out = decode(*png);
  EXPECT_EQ(out.size(), QSize(1280, 720));
  EXPECT_EQ(qAlpha(out.pixel(10, 10)), 255);
}

TEST(EditAvatarDialog, ClosingWithoutSavingGivesNone) {
  Harness h(EditAvatarDialogParams::stickyNotePicture(quartersPng()));
  QTest::keyClick(h.editor(), Qt::Key_Escape);
  EXPECT_FALSE(h.waitForResult().has_value());
  EXPECT_TRUE(h.result.isFinished());
}

}  // namespace
}  // namespace app
