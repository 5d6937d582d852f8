#include "app/shared/widgets/banded_paint.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <thread>

namespace app {
namespace {

// What the dialogs paint: a translucent barrier, an antialiased translucent card, a gradient
// button, an image and a small ring, each of which Qt's raster engine would split across its
// thread pool.
void paintScene(QPainter& painter, bool banded) {
  QImage picture(300, 220, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(20, 120, 200, 90));
  QPainterPath button;
  button.addRoundedRect(QRectF(40.5, 230.25, 220, 44), 10, 10);
  QLinearGradient gradient(QPointF(40, 0), QPointF(260, 0));
  gradient.setColorAt(0, QColor(30, 90, 255));
  gradient.setColorAt(1, QColor(200, 40, 160));
  const auto draw = [&] {
    painter.fillRect(QRect(0, 0, 400, 300), QColor(0, 0, 0, 0x80));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 250, 220));
    painter.drawRoundedRect(QRectF(20.5, 10.5, 340, 280), 16, 16);
    painter.fillPath(button, gradient);
    painter.drawImage(QPointF(30, 20), picture);
    painter.setPen(QPen(QColor(200, 200, 200, 128), 2.5));
    painter.drawEllipse(QRectF(370, 260, 16, 16));
    painter.setPen(QPen(QColor(0, 120, 255), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(370, 260, 16, 16), 90 * 16, -200 * 16);
  };
  if (banded) paintInBands(painter, QRectF(0, 0, 400, 300), draw);
  else draw();
}

struct PainterSetup {
  const char* name;
  QTransform transform;
  QRegion systemClip;  // in device pixels; empty: none
};

QImage painted(const PainterSetup& setup, bool banded) {
  QImage image(820, 620, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  if (!setup.systemClip.isEmpty()) image.paintEngine()->setSystemClip(setup.systemClip);
  {
    QPainter painter(&image);
    painter.setTransform(setup.transform);
    paintScene(painter, banded);
  }
  return image;
}

// Bands cut the fills, never the pixels: the same image whether the painter is moved, scaled by a
// whole factor or by a fraction (not banded), and under a clip of several rectangles.
TEST(BandedPaintTest, GivesThePixelsOfOnePaint) {
  QRegion holes = QRegion(0, 0, 820, 620).subtracted(QRegion(100, 50, 60, 300)).subtracted(QRegion(250, 200, 90, 30));
  const std::vector<PainterSetup> setups{
      {"plain", QTransform(), {}},
      {"moved", QTransform::fromTranslate(13, 7), {}},
      {"scaled by two", QTransform::fromScale(2, 2), {}},
      {"scaled by a fraction", QTransform::fromScale(1.25, 1.25), {}},
      {"clipped to several rectangles", QTransform::fromTranslate(5, 3), holes},
  };
  for (const PainterSetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    EXPECT_TRUE(painted(setup, true) == painted(setup, false));
  }
}

// The point of the bands: with the pool's only thread held, a banded paint still ends, so it
// never waited for the pool.
TEST(BandedPaintTest, LeavesQtsThreadPoolAlone) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore held, gate;
  pool->start([&] {
    held.release();
    gate.acquire();
  });
  held.acquire();
  std::atomic<bool> painting{true}, rescued{false};
  // Lets the pool go in the end in any case, so that a failing paint fails rather than hangs.
  std::thread rescue([&] {
    for (int i = 0; i < 500 && painting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rescued = painting.load();
    gate.release();
  });
  QImage image(820, 620, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    paintScene(painter, true);
  }
  painting = false;
  rescue.join();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);
  EXPECT_FALSE(rescued) << "the banded paint waited for the pool";
}

}  // namespace
}  // namespace app
