#include "app/core/ocr/local/ocr_lifecycle_telemetry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/json.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

class OcrTelemetryTest : public ::testing::Test {
 protected:
  std::vector<common::Json> lines() {
    common::waitForTask(telemetry.flushed());
    QFile file(telemetry.logPath());
    std::vector<common::Json> out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const auto& line : file.readAll().split('\n'))
      if (!line.isEmpty()) out.push_back(*common::parseJson(line.toStdString()));
    return out;
  }
  void record(const char* event, const char* id, const char* stage = "request",
              std::optional<QString> code = std::nullopt) {
    telemetry.record(120000, event, "ocr/ppocrv6-small", id, stage, code);
  }

  QTemporaryDir dir;
  common::ManualClock clock{1'700'000'000'123'456, 0};
  OcrLifecycleTelemetry telemetry{{nullptr, [] { return std::optional<qint64>(4321); }, &clock}};
};

TEST_F(OcrTelemetryTest, NothingBeforeConfigureOrForBlankIds) {
  record("ocr_request_created", "a");
  telemetry.configure(dir.filePath("diagnostics"));
  record("ocr_request_created", "  ");
  EXPECT_TRUE(lines().empty());
}

TEST_F(OcrTelemetryTest, LinesKeepRecordingOrderWithClocksPerRequest) {
  telemetry.configure(dir.filePath("diagnostics"));
  record("ocr_request_created", "a");
  clock.advance(10'000);
  record("ocr_request_created", "b");
  clock.advance(5'000);
  record("ocr_failed", "a", "validate", QStringLiteral("badArgs"));
  record("request_terminal", "a", "validate", QStringLiteral("badArgs"));
  clock.advance(130'000'000);
  record("ocr_queued", "b", "coordinator");
  record("ocr_request_created", "a");  // a new clock after the terminal event
  const auto all = lines();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(common::writeJson(all[0]),
            R"({"timestamp":"2023-11-14T22:13:20.123456Z","requestId":"a","stage":"request","event":"ocr_request_created","elapsedMs":0,"coordinatorState":"idle","queueDepth":0,"workerPid":4321,"hostState":"main_engine","modelId":"ocr/ppocrv6-small","deadlineMs":120000,"remainingDeadlineMs":120000,"cancellationReason":null,"errorCode":null})");
  EXPECT_EQ(all[2]["elapsedMs"], 15);
  EXPECT_EQ(all[3]["errorCode"], "badArgs");
  EXPECT_EQ(all[4]["elapsedMs"], 130005);
  EXPECT_EQ(all[4]["remainingDeadlineMs"], 0);
  EXPECT_EQ(all[5]["elapsedMs"], 0);
  EXPECT_EQ(telemetry.openClocks(), 2u);
}

TEST_F(OcrTelemetryTest, RecreatesItsFolderAndRotatesAtTheLimit) {
  const QString folder = dir.filePath("diagnostics");
  telemetry.configure(folder);
  record("ocr_request_created", "a");
  common::waitForTask(telemetry.flushed());
  QDir(folder).removeRecursively();
  record("ocr_request_created", "b");
  EXPECT_EQ(lines().size(), 1u);

  QFile big(telemetry.logPath());
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(kOcrLifecycleLogLimitBytes - 10, 'x'));
  big.close();
  record("ocr_request_created", "c");
  const auto after = lines();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["requestId"], "c");
  EXPECT_EQ(QFileInfo(telemetry.logPath() + ".1").size(), kOcrLifecycleLogLimitBytes - 10);
}

TEST(OcrTelemetryTimestamp, MillisecondsAndMicroseconds) {
  EXPECT_EQ(ocrTelemetryTimestamp(1'700'000'000'123'000).toStdString(), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(ocrTelemetryTimestamp(1'700'000'000'000'007).toStdString(), "2023-11-14T22:13:20.000007Z");
}

}  // namespace
}  // namespace app
