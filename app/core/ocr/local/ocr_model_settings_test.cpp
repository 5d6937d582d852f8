// The OCR model rows: downloads from a loopback server of the test, cancel, failures, removal and
// the status broadcast of every row change.
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/ocr/local/ocr_messages.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "common/crypto.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::Json;
using common::waitForTask;
using Fault = tolvane::test::RangeFileServer::Fault;

const QString kModel = QStringLiteral("ocr/ppocrv6-small");

QByteArray randomBytes(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.bounded(256));
  return bytes;
}

class OcrModelSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    server.setBody("/det.onnx", det);
    server.setBody("/keys.txt", keys);
    options.alternates = &alternates;
    options.freeSpace = [](const QString&) { return std::optional<qint64>(100LL << 30); };
    options.timeouts.receive = 10s;
  }
  LocalModelManifest manifest(const QString& detPath = "/det.onnx") const {
    return {kModel,
            "v-test",
            {{server.url(detPath), common::sha256Hex(det), det.size(), "det.onnx", {}},
             {server.url("/keys.txt"), common::sha256Hex(keys), keys.size(), "keys.txt", {}}},
            "MIT",
            {"ocr"}};
  }
  OcrModelSettings& settings(const QString& detPath = "/det.onnx") {
    if (!settings_) {
      downloads_ = std::make_unique<ModelDownloadManager>(tables, verifier, options);
      settings_ = std::make_unique<OcrModelSettings>(OcrModelSettings::Dependencies{
          .registry = registry,
          .downloads = *downloads_,
          .broadcast = [this](OcrStatusChange change) -> QCoro::Task<void> {
            sent.push_back(std::move(change));
            co_return;
          },
          .manifests = std::vector<LocalModelManifest>{manifest(detPath)}});
    }
    return *settings_;
  }
  Json row() { return encodeOcrModelRows(waitForTask(settings().snapshot())).at(0); }

  QTemporaryDir root;
  tolvane::test::RangeFileServer server;
  const QByteArray det = randomBytes(2'500'000);
  const QByteArray keys = randomBytes(20'000);
  std::map<QString, QString> alternates;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{root.path(), caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager::Options options;
  std::unique_ptr<ModelDownloadManager> downloads_;
  std::unique_ptr<OcrModelSettings> settings_;
  std::vector<OcrStatusChange> sent;
};

TEST_F(OcrModelSettingsTest, ADownloadShowsItsProgressAndEndsInstalledWithOneRequestPerFile) {
  EXPECT_EQ(row(), (Json{{"id", kModel.toStdString()},
                         {"modelId", kModel.toStdString()},
                         {"pipelineId", kModel.toStdString()},
                         {"status", "notInstalled"},
                         {"installed", false},
                         {"downloadState", "notInstalled"},
                         {"progress", 0.0},
                         {"remainingSeconds", 0},
                         {"errorCode", nullptr},
                         {"errorMessage", nullptr}}));
  EXPECT_TRUE(sent.empty()) << "a refresh sends nothing";

  // A second request while the first runs joins it.
  auto first = settings().install(kModel);
  auto second = settings().install(kModel);
  waitForTask(std::move(first));
  waitForTask(std::move(second));
  EXPECT_EQ(server.requestsFor("/det.onnx").size(), 1u);
  EXPECT_EQ(server.requestsFor("/keys.txt").size(), 1u);

  const Json done = row();
  EXPECT_EQ(done["status"], "installed");
  EXPECT_EQ(done["installed"], true);
  EXPECT_EQ(done["progress"], 1.0);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front().status, "downloading");
  EXPECT_EQ(sent.front().installed, false);
  EXPECT_EQ(sent.back().status, "installed");
  EXPECT_EQ(sent.back().downloadState, "installed");
  EXPECT_EQ(sent.back().pipelineId, kModel);
  EXPECT_TRUE(sent.back().selectionId.is_null());
  EXPECT_EQ(sent.back().models, Json::array({done}));
  double last = 0;
  for (const OcrStatusChange& change : sent) {
    EXPECT_GE(change.progress.get<double>(), last) << "progress never goes back";
    last = change.progress.get<double>();
  }
  EXPECT_TRUE(QFile::exists(registry.modelDir(kModel) + "/v-test/det.onnx"));
}

TEST_F(OcrModelSettingsTest, FailuresShowTheirTextAndACancelGoesBackToNotInstalled) {
  server.setBody("/det-refused.onnx", det);
  server.pushFault("/det-refused.onnx", {Fault::status, 0, 401});
  waitForTask(settings("/det-refused.onnx").install(kModel));
  Json failed = row();
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["downloadState"], "failed");
  EXPECT_EQ(failed["installed"], false);
  EXPECT_EQ(failed["errorCode"], "serverRejected");
  EXPECT_EQ(failed["errorMessage"], "下载服务拒绝了请求，请切换下载源。");
  EXPECT_EQ(sent.back().errorMessage, "下载服务拒绝了请求，请切换下载源。");

  // The retry clears the error at once; cancelling it while the server stalls ends not installed.
  server.pushFault("/det-refused.onnx", {Fault::stallAfter, 500'000});
  sent.clear();
  auto running = settings().install(kModel);
  EXPECT_EQ(sent.at(0).errorMessage, nullptr);
  std::optional<QCoro::Task<void>> cancelling;
  QTimer::singleShot(300, [this, &cancelling] { cancelling.emplace(settings().cancel(kModel)); });
  try {
    waitForTask(settings().uninstall(kModel));
    ADD_FAILURE() << "removal during a download";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "模型下载尚未完成，暂时无法卸载。");
  }
  waitForTask(std::move(running));
  ASSERT_TRUE(cancelling);
  waitForTask(std::move(*cancelling));
  const Json back = row();
  EXPECT_EQ(back["status"], "notInstalled");
  EXPECT_EQ(back["errorCode"], nullptr);
  EXPECT_EQ(back["errorMessage"], nullptr);
  EXPECT_FALSE(QFile::exists(registry.modelDir(kModel) + "/current.json"));

  waitForTask(settings().cancel(kModel));  // nothing runs: at once
}

TEST_F(OcrModelSettingsTest, RemovalRefusesAnUnknownOrLeasedModelAndOtherwiseEndsNotInstalled) {
  try {
    waitForTask(settings().uninstall("ocr/unknown"));
    ADD_FAILURE() << "unknown model removed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "模型不存在，请刷新列表后重试。");
  }
  waitForTask(settings().install(kModel));
  ModelLease lease = downloads_->acquireLease(registry.modelDir(kModel) + "/v-test", kModel);
  sent.clear();
  waitForTask(settings().uninstall(kModel));
  Json inUse = row();
  EXPECT_EQ(inUse["status"], "failed");
  EXPECT_EQ(inUse["installed"], true);
  EXPECT_EQ(inUse["errorCode"], "modelInUse");
  EXPECT_EQ(inUse["errorMessage"], "模型正在使用中，暂时无法卸载。");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].status, "uninstalling");
  EXPECT_EQ(sent[0].installed, true);

  lease.release();
  waitForTask(settings().uninstall(kModel));
  EXPECT_EQ(row()["status"], "notInstalled");
  EXPECT_EQ(row()["installed"], false);
  EXPECT_FALSE(QFileInfo::exists(registry.modelDir(kModel)));
}

// The rows go (the program quits) while one of their calls waits: what resumes afterwards touches
// nothing of them. Their memory is wiped when they end, as a reused allocation would be, so that a
// call reading it crashes.
TEST_F(OcrModelSettingsTest, CallsResumedAfterTheRowsWentTouchNothingOfThem) {
  struct Seen {
    bool sourceAsked = false;
    std::vector<OcrStatusChange> changes;
  };
  struct Case {
    const char* name;
    bool holdSource;     // the download source is given when the rows went
    bool holdBroadcast;  // a row change reaches the tool windows when the rows went
    std::function<QCoro::Task<void>(OcrModelSettings&)> call;
    std::function<bool(const Seen&)> goesWhen;
    const char* failure;  // what the call ends with; an install ends quietly, as nobody shows its row
  };
  const auto install = [](OcrModelSettings& rows) { return rows.install(kModel); };
  const std::vector<Case> cases{
      {"an install waits for its download source", true, false, install, [](const Seen& s) { return s.sourceAsked; }, ""},
      {"a download runs", false, false, install,
       [](const Seen& s) { return !s.changes.empty() && s.changes.back().progress.get<double>() > 0; }, ""},
      {"a removal waits for its row to reach the tool windows", false, true,
       [](OcrModelSettings& rows) { return rows.uninstall(kModel); },
       [](const Seen& s) { return !s.changes.empty() && s.changes.back().status == "uninstalling"; },
       "model rows closed during a removal"},
  };
  // Cut once: the rest of the model comes in a second request, well after the first progress.
  server.setBody("/det-cut.onnx", det);
  downloads_ = std::make_unique<ModelDownloadManager>(tables, verifier, options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.pushFault("/det-cut.onnx", {Fault::cutAfter, 1'000'000});
    Seen seen;
    Completion<bool> gate;
    common::testing::WipedRoom<OcrModelSettings> room;
    OcrModelSettings& rows = room.make(OcrModelSettings::Dependencies{
        .registry = registry,
        .downloads = *downloads_,
        .broadcast = [&seen, &c, gate](OcrStatusChange change) -> QCoro::Task<void> {
          seen.changes.push_back(std::move(change));
          if (c.holdBroadcast) co_await gate.result();
        },
        .manifests = std::vector<LocalModelManifest>{manifest("/det-cut.onnx")},
        .downloadSource = [&seen, &c, gate]() -> QCoro::Task<QString> {
          seen.sourceAsked = true;
          if (c.holdSource) co_await gate.result();
          co_return QStringLiteral("auto");
        }});
    QCoro::Task<void> call = c.call(rows);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.goesWhen(seen); }, 20'000));
    const std::size_t changesBefore = seen.changes.size();
    room.end();
    gate.complete(true);
    std::string failure;
    try {
      waitForTask(std::move(call));
    } catch (const std::exception& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(seen.changes.size(), changesBefore) << "nothing was sent for rows that went";
    QDir(registry.modelDir(kModel)).removeRecursively();
  }
}

TEST(OcrModelSettingsTimeTest, RemainingSecondsFollowTheRateSoFar) {
  EXPECT_EQ(OcrModelSettings::remainingSeconds(0.02, 60'000), 0);
  EXPECT_EQ(OcrModelSettings::remainingSeconds(0.5, 10'000), 10);
  EXPECT_EQ(OcrModelSettings::remainingSeconds(0.25, 1'000), 3);
  EXPECT_EQ(OcrModelSettings::remainingSeconds(0.99, 10'000), 0);
}

}  // namespace
}  // namespace app
