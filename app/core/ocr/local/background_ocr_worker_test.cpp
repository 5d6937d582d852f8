// Background OCR over a real history database and the real small model in the real worker.
#include "app/core/ocr/local/background_ocr_worker.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/history/history_service.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::waitForTask;

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class BackgroundOcrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { env = new testing::OcrWorkerEnvironment(); }
  static void TearDownTestSuite() { delete env; }
  void SetUp() override {
    if (!env->ready()) GTEST_SKIP() << env->why();
    HistoryServiceConfig config;
    config.applicationSupportDirectory = support.path();
    history = std::make_unique<HistoryService>(config);
    waitForTask(history->initialize());
    service = std::make_unique<OcrInferenceService>(registry, downloads, env->bridge());
  }
  void TearDown() override {
    worker.reset();
    service.reset();
    history.reset();
  }
  QString archive(const QString& text, qint64 offset) {
    HistoryArchiveInput input;
    input.draft.fields.title = "capture";
    input.draft.fields.ocrStatus = "pending";
    input.originalBytes = png(testing::renderOcrText({480, 80}, {{text, 16, 20, 26}}));
    const auto record = waitForTask(history->archive(input));
    spin(offset);  // distinct creation times keep the claim order
    return record.id;
  }
  HistoryRecord find(const QString& id) { return *waitForTask(history->findRecord(id)); }
  static void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Runs the loop until `done` holds or 30 s pass.
  template <class F>
  bool waitUntil(F done) {
    for (int i = 0; i < 600 && !done(); ++i) spin(50);
    return done();
  }

  static inline testing::OcrWorkerEnvironment* env = nullptr;
  QTemporaryDir support;
  QTemporaryDir models;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{models.path(), caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager downloads{tables, verifier};
  std::unique_ptr<HistoryService> history;
  std::unique_ptr<OcrInferenceService> service;
  std::unique_ptr<BackgroundOcrWorker> worker;
};

TEST_F(BackgroundOcrTest, ThreeRecordsGetTheirTextAndBecomeSearchable) {
  QString why;
  if (testing::installSmallOcrModel(models.path(), &why).isEmpty()) GTEST_SKIP() << why.toStdString();
  const QString ids[] = {archive("Invoice number 2041", 5), archive(QString::fromUtf8("会议纪要"), 5),
                         archive("Meeting at noon", 5)};
  QImage blank(200, 60, QImage::Format_RGB888);
  blank.fill(Qt::white);
  HistoryArchiveInput empty;
  empty.draft.fields.ocrStatus = "pending";
  empty.originalBytes = png(blank);
  const QString blankId = waitForTask(history->archive(empty)).id;

  worker = std::make_unique<BackgroundOcrWorker>(*history, *service, BackgroundOcrWorker::Options{std::chrono::milliseconds(50)});
  worker->start();
  ASSERT_TRUE(waitUntil([&] { return find(blankId).ocrStatus == "done"; }));
  EXPECT_EQ(find(ids[0]).ocrText, "Invoice number 2041");
  EXPECT_EQ(find(ids[1]).ocrText, QString::fromUtf8("会议纪要"));
  EXPECT_EQ(find(ids[2]).ocrText, "Meeting at noon");
  EXPECT_EQ(find(ids[2]).ocrStatus, "done");
  EXPECT_EQ(find(blankId).ocrText, "");  // no text still completes the record

  HistoryQuery query;
  query.mode = HistorySearchMode::keyword;
  query.text = "Invoice";
  const auto found = waitForTask(history->query(query));
  ASSERT_EQ(found.records.size(), 1u);
  EXPECT_EQ(found.records[0].id, ids[0]);
  EXPECT_FALSE(worker->paused());
}

TEST_F(BackgroundOcrTest, AMissingModelPausesAndReturnsTheRecord) {
  const QString ids[] = {archive("first", 5), archive("second", 5), archive("third", 5)};
  worker = std::make_unique<BackgroundOcrWorker>(*history, *service, BackgroundOcrWorker::Options{std::chrono::milliseconds(50)});
  worker->start();
  ASSERT_TRUE(waitUntil([&] { return worker->paused() && !worker->busy(); }));
  spin(200);  // further ticks claim nothing
  for (const auto& id : ids) EXPECT_EQ(find(id).ocrStatus, "pending");

  // Installing a model ends the pause: the waiting records get their text in this process.
  QString why;
  if (testing::installSmallOcrModel(models.path(), &why).isEmpty()) GTEST_SKIP() << why.toStdString();
  worker->resume();
  EXPECT_FALSE(worker->paused());
  ASSERT_TRUE(waitUntil([&] { return find(ids[2]).ocrStatus == "done"; }));
  EXPECT_EQ(find(ids[0]).ocrText, "first");
  EXPECT_EQ(find(ids[2]).ocrText, "third");
}

}  // namespace
}  // namespace app
