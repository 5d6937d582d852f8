#include "app/core/capture/image_file_job.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "common/wait_for_task.h"

namespace app {
namespace {

using common::waitForTask;

class DecodeImageAsyncTest : public ::testing::Test {
 protected:
  QString picture(const char* name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path;
  }

  QTemporaryDir folder_;
};

TEST_F(DecodeImageAsyncTest, ShrinksOnlyPicturesLargerThanTheBound) {
  const QString wide = picture("wide.png", QSize(400, 100));
  const QString small = picture("small.png", QSize(40, 30));
  QFile garbage(folder_.filePath("garbage.png"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a picture");
  garbage.close();
  struct Case {
    const char* name;
    QString path;
    QSize bound;
    std::optional<QSize> decoded;  // none: a null image
  };
  const std::vector<Case> cases{
      {"no bound", wide, QSize(), QSize(400, 100)},
      {"larger: fitted into the bound", wide, QSize(100, 100), QSize(100, 25)},
      {"smaller: kept", small, QSize(100, 100), QSize(40, 30)},
      {"missing file", folder_.filePath("missing.png"), QSize(), std::nullopt},
      {"not a picture", garbage.fileName(), QSize(100, 100), std::nullopt},
  };
  for (const Case& c : cases) {
    const QImage image = waitForTask(decodeImageAsync(c.path, c.bound));
    EXPECT_EQ(image.isNull(), !c.decoded) << c.name;
    if (c.decoded) {
      EXPECT_EQ(image.size(), *c.decoded) << c.name;
    }
  }
}

TEST_F(DecodeImageAsyncTest, AnswersOnTheCallersThreadAndNotAfterTheReceiverIsGone) {
  const QString path = picture("shot.png", QSize(64, 64));
  // The pool's one thread is held until both decodes are asked for, so neither can end at once.
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore held;
  pool->start([&held] { held.acquire(); });
  QThread* answeredOn = nullptr;
  QObject receiver;
  QCoro::connect(decodeImageAsync(path), &receiver, [&answeredOn](QImage image) {
    EXPECT_EQ(image.size(), QSize(64, 64));
    answeredOn = QThread::currentThread();
  });
  bool late = false;
  auto gone = std::make_unique<QObject>();
  QCoro::connect(decodeImageAsync(path), gone.get(), [&late](QImage) { late = true; });
  gone.reset();
  held.release();
  pool->waitForDone();
  pool->setMaxThreadCount(threads);
  EXPECT_EQ(answeredOn, nullptr) << "the answers come through this thread's event loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(answeredOn, QThread::currentThread());
  EXPECT_FALSE(late) << "a receiver that is gone gets nothing";
}

}  // namespace
}  // namespace app
