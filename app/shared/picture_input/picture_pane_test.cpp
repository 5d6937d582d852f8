// The picture pane offscreen: crop drags map canvas points to image pixels at fit and actual
// zoom, and the toolbar offers what the crop mode allows.
#include "app/shared/picture_input/picture_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

class PicturePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.filePath("wide.png");
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path_));
    PicturePaneCallbacks callbacks;
    callbacks.onCropChanged = [this](QRectF rect) { reported_.push_back(rect); };
    callbacks.onCroppingChanged = [this](bool on) { croppingAsked_ = on; };
    callbacks.onZoomChanged = [this](double factor) { zoomAsked_ = factor; };
    pane_ = new PicturePane(std::move(callbacks), window_.get());
    pane_->resize(500, 500);
    pane_->show();
    QApplication::processEvents();
  }

  PicturePaneState cropping(PictureZoomMode mode, double zoom, std::optional<QRectF> rect = std::nullopt) {
    ToolInput input;
    input.assetId = "wide";
    input.path = path_;
    input.width = 1000;
    input.height = 500;
    return {.input = input, .zoomMode = mode, .zoom = zoom, .cropping = true, .cropRect = rect, .compact = true};
  }

  void apply(const PicturePaneState& state) {
    pane_->setState(state);
    QApplication::processEvents();  // the layout follows the toolbar's visibility
  }

  void drag(QPointF from, QPointF to) {
    QWidget* canvas = pane_->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from.toPoint());
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to.toPoint());
  }

  QTemporaryDir folder_;
  QString path_;
  testing::TestWindow window_{{520, 520}};
  PicturePane* pane_ = nullptr;
  std::vector<QRectF> reported_;
  std::optional<bool> croppingAsked_;
  std::optional<double> zoomAsked_;
};

TEST_F(PicturePaneTest, DragsMapToImagePixelsAtFitZoom) {
  apply(cropping(PictureZoomMode::fit, 1.0));
  // A compact pane gives the canvas the panel less its 1 px border.
  const QSize canvas = pane_->canvas()->size();
  ASSERT_EQ(canvas, QSize(498, 498));
  const PictureCropGeometry g = pane_->canvas()->geometry();
  EXPECT_NEAR(g.imageRect().width(), 498, 1e-9);
  const QRectF wanted(100, 100, 200, 200);
  const QRectF frame = g.imageRectToCanvas(wanted);
  drag(frame.topLeft(), frame.bottomRight());
  ASSERT_FALSE(reported_.empty());
  const QRectF got = reported_.back();
  EXPECT_NEAR(got.left(), 100, 2.1);
  EXPECT_NEAR(got.top(), 100, 2.1);
  EXPECT_NEAR(got.right(), 300, 2.1);
  EXPECT_NEAR(got.bottom(), 300, 2.1);

  // Moving the frame keeps its size and stops at the image's right edge.
  reported_.clear();
  apply(cropping(PictureZoomMode::fit, 1.0, QRectF(600, 100, 300, 200)));
  const QRectF shown = pane_->canvas()->geometry().imageRectToCanvas(QRectF(600, 100, 300, 200));
  drag(shown.center(), shown.center() + QPointF(200, 0));
  ASSERT_FALSE(reported_.empty());
  EXPECT_DOUBLE_EQ(reported_.back().left(), 700);
  EXPECT_DOUBLE_EQ(reported_.back().width(), 300);
}

TEST_F(PicturePaneTest, DragsMapToImagePixelsAtActualZoom) {
  apply(cropping(PictureZoomMode::actual, 2.0));
  const PictureCropGeometry g = pane_->canvas()->geometry();
  EXPECT_DOUBLE_EQ(g.imageRect().width(), 2000);
  // The canvas centre shows the image centre; 50 canvas px are 25 image px at twice the size.
  drag(QPointF(249, 249), QPointF(299, 299));
  ASSERT_FALSE(reported_.empty());
  EXPECT_NEAR(reported_.back().left(), 500, 0.6);
  EXPECT_NEAR(reported_.back().top(), 250, 0.6);
  EXPECT_NEAR(reported_.back().width(), 25, 0.6);
  EXPECT_NEAR(reported_.back().height(), 25, 0.6);

  reported_.clear();
  apply(cropping(PictureZoomMode::actual, 0.25));
  drag(QPointF(5, 5), QPointF(300, 300));  // starts outside the quarter-size image
  EXPECT_TRUE(reported_.empty());
}

TEST_F(PicturePaneTest, PicturesDecodeOffTheGuiThreadAndOnlyTheLastOneShows) {
  const QString small = folder_.filePath("small.png");
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkRed);
  ASSERT_TRUE(picture.save(small));
  // The pool's one thread is held until both pictures are asked for, so neither can end at once.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore held;
  pool->start([&held] { held.acquire(); });
  PicturePaneState state = cropping(PictureZoomMode::fit, 1.0);
  state.cropping = false;
  pane_->setState(state);
  PictureCanvas* canvas = pane_->canvas();
  EXPECT_TRUE(canvas->decoding()) << "the pane is shown before its picture is decoded";
  EXPECT_TRUE(canvas->image().isNull());
  state.input->assetId = "small";
  state.input->path = small;
  pane_->setState(state);
  held.release();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);
  QApplication::processEvents();
  EXPECT_FALSE(canvas->decoding());
  EXPECT_EQ(canvas->image().size(), QSize(200, 100)) << "the picture no longer shown is dropped";
}

TEST_F(PicturePaneTest, TheToolbarFollowsTheCropMode) {
  PicturePaneState state = cropping(PictureZoomMode::fit, 1.0);
  state.compact = false;
  apply(state);
  EXPECT_TRUE(pane_->toolbar()->isVisible());
  EXPECT_TRUE(pane_->confirmButton()->isVisible());
  EXPECT_FALSE(pane_->confirmButton()->isButtonEnabled()) << "no rectangle yet";
  EXPECT_FALSE(pane_->restoreButton()->isVisible());
  state.cropping = false;
  state.cropApplied = true;
  apply(state);
  EXPECT_FALSE(pane_->confirmButton()->isVisible());
  EXPECT_TRUE(pane_->restoreButton()->isVisible());
  EXPECT_EQ(pane_->zoomLabel()->text(), "100%");
  pane_->zoomInButton()->trigger();
  EXPECT_EQ(zoomAsked_, 1.25);
  pane_->cropButton()->trigger();
  EXPECT_EQ(croppingAsked_, true);

  state.input.reset();
  apply(state);
  EXPECT_FALSE(pane_->cropButton()->isButtonEnabled());
  zoomAsked_.reset();
  pane_->zoomOutButton()->trigger();
  EXPECT_FALSE(zoomAsked_.has_value()) << "a disabled button ignores presses";
  state.compact = true;
  state.zoomMode = PictureZoomMode::actual;
  apply(state);
  EXPECT_FALSE(pane_->toolbar()->isVisible());
}

}  // namespace
}  // namespace app
