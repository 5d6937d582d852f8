// The service on the real small model, run by the real worker.
#include "app/core/ocr/local/ocr_inference_service.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_pointer.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_lifecycle_telemetry.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/ocr/local/ocr_model_manifests.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;
using common::waitForTask;

void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class OcrServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { envPtr = new testing::OcrWorkerEnvironment(); }
  static void TearDownTestSuite() { delete envPtr; }
  void SetUp() override {
    if (!env.ready()) GTEST_SKIP() << env.why();
    QString why;
    smallFolder = testing::installSmallOcrModel(models.path(), &why);
    if (smallFolder.isEmpty()) GTEST_SKIP() << why.toStdString();
    telemetry.configure(models.filePath("diagnostics"));
    service = std::make_unique<OcrInferenceService>(registry, downloads, env.bridge(),
                                                    OcrInferenceService::Options{&telemetry, std::chrono::milliseconds(300)});
    image = testing::saveTempImage(
        files, "text.png",
        testing::renderOcrText({640, 160}, {{"Quarterly report", 20, 20, 28}, {QString::fromUtf8("季度报告"), 20, 90, 28}}));
  }
  void TearDown() override { service.reset(); }

  Json recognize(const Json& payload) {
    return waitForTask(answerOcrRecognize(*service, decodeOcrRecognizeRequest(payload))).wireMap;
  }
  Json diagnostic(const char* id, Json extra = Json::object()) {
    Json payload{{"imagePath", image.toStdString()}, {"requestId", id}, {"diagnostic", true}};
    for (const auto& [key, value] : extra.items()) payload[key] = value;
    return recognize(payload);
  }
  std::vector<std::string> eventsOf(const std::string& id) {
    waitForTask(telemetry.flushed());
    QFile file(telemetry.logPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::string> events;
    for (const auto& line : file.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      const auto record = *common::parseJson(line.toStdString());
      if (record["requestId"] == id) events.push_back(record["event"]);
    }
    return events;
  }
  int leases() const {
    int total = 0;
    for (const auto& [key, count] : tables.leases) total += count;
    return total;
  }
  // The medium pipeline's folder with files of the manifest's sizes; its runner loads the small
  // model's sessions, since only the small model is available here.
  void installMediumStandIn() {
    const QString modelDir = models.filePath(modelFolderName("ocr/ppocrv6-medium"));
    const QString version = modelDir + "/ppocrv6-medium-v3.9.2";
    QDir().mkpath(version);
    for (const auto& artifact : ocrPpOcrV6Medium().artifacts) {
      const QString target = version + "/" + artifact.relativePath;
      if (QFile::exists(smallFolder + "/" + artifact.relativePath) &&
          QFileInfo(smallFolder + "/" + artifact.relativePath).size() == artifact.size) {
        QFile::copy(smallFolder + "/" + artifact.relativePath, target);
      } else {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(artifact.size);
      }
    }
    switchModelPointer(modelDir, "ppocrv6-medium-v3.9.2", "ocr/ppocrv6-medium");
    auto& bridge = env.bridge();
    const QString small = smallFolder;
    service->setRunnerFactory([&bridge, small](const QString& folder, const OcrBackendDecision& decision) {
      auto runner = std::make_shared<NativeTensorRunner>(bridge, folder.contains("medium") ? small : folder, decision);
      return OcrRunnerHandle{runner, [runner] { return runner->dispose(); }};
    });
  }

  static inline testing::OcrWorkerEnvironment* envPtr = nullptr;
  testing::OcrWorkerEnvironment& env = *envPtr;
  QTemporaryDir models;
  QTemporaryDir files;
  QString smallFolder;
  QString image;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{models.path(), caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager downloads{tables, verifier};
  OcrLifecycleTelemetry telemetry{{&env.coordinator(), [] { return envPtr->bridge().workerPid(); }}};
  std::unique_ptr<OcrInferenceService> service;
};

// The message boundary alone: what the payload asks for and how an error is written.
TEST(OcrRecognizeMessage, MapsPayloadsAndErrorsAtTheBoundary) {
  const OcrRecognizeRequest asked = decodeOcrRecognizeRequest(
      {{"imagePath", "/a.png"}, {"benchmark", true}, {"backend", nullptr}, {"requestedBackend", 7}, {"requestType", 3}});
  EXPECT_EQ(asked.imagePath, QStringLiteral("/a.png"));
  EXPECT_FALSE(asked.pipelineId);
  EXPECT_TRUE(asked.benchmark);
  EXPECT_FALSE(asked.diagnostic);
  EXPECT_EQ(asked.backend, InferencePlanBackend::autoSelect);  // named but not text: none in particular
  EXPECT_FALSE(asked.requestType);
  EXPECT_THROW(decodeOcrRecognizeRequest({{"requestId", 3}}), std::invalid_argument);

  const common::Error contract{"modelContractMismatch", "contract text", Json{{"requestId", "r"}, {"pipelineId", "p"}}};
  EXPECT_EQ(common::writeJson(ocrRecognizeReplyToJson(contract)),
            R"({"ok":false,"code":"modelContractMismatch","error":"contract text","requestId":"r","pipelineId":"p"})");
  const common::Error refused{"inputRefused", "refused text", Json{{"requestId", "r"}}};
  EXPECT_EQ(common::writeJson(ocrRecognizeReplyToJson(refused)), R"({"ok":false,"code":"inputRefused","requestId":"r"})");
}

TEST_F(OcrServiceTest, SecondRequestHitsTheCacheAndTheLogKeepsItsOrder) {
  const auto first = diagnostic("first");
  ASSERT_EQ(first["ok"], true) << common::writeJson(first);
  EXPECT_EQ(first["text"], "Quarterly report\n季度报告");
  EXPECT_EQ(first["modelVersion"], "ppocrv6-small-v3.9.2");
  EXPECT_EQ(first["detectedLanguage"], "en");  // 15 Latin letters against 4 ideographs
  EXPECT_EQ(first["languageBreakdown"].size(), 2u);
  EXPECT_EQ(first["lines"].size(), 2u);
  const auto& block = first["uiDiagnostic"];
  EXPECT_EQ(block["pipelineCacheHit"], false);
  EXPECT_TRUE(block["pipelineRetireReason"].is_null());
  EXPECT_EQ(block["registryVerifyMode"], "full");
  EXPECT_EQ(block["selectedBackend"], "cpu");
  EXPECT_EQ(block["pipelineCacheKey"], "s2-d2b1.v1|ocr/ppocrv6-small|ppocrv6-small-v3.9.2|cpu");
  EXPECT_EQ(block["compactUsed"], true);
  EXPECT_EQ(block["compactFallbackCount"], 0);
  EXPECT_EQ(block["lineCount"], 2);
  // The detector and the recogniser; lines read this surely are not classified.
  EXPECT_EQ(block["workerCallCount"], 1 + block["recBatchCount"].get<int>());
  EXPECT_EQ(block["quality"]["boxCount"], 2);
  EXPECT_EQ(leases(), 1);

  const auto second = diagnostic("second");
  EXPECT_EQ(second["uiDiagnostic"]["pipelineCacheHit"], true);
  EXPECT_EQ(second["uiDiagnostic"]["registryVerifyMode"], "fast");
  EXPECT_EQ(second["uiDiagnostic"]["quality"], block["quality"]);
  EXPECT_EQ(second["text"], first["text"]);
  EXPECT_EQ(service->cachedReferenceCount("ocr/ppocrv6-small"), 0);

  EXPECT_EQ(eventsOf("first"),
            (std::vector<std::string>{"ocr_request_created", "ocr_model_resolution_started",
                                      "ocr_model_resolution_completed", "ocr_input_read_started",
                                      "ocr_input_read_completed", "ocr_image_decode_started",
                                      "ocr_image_decode_completed", "ocr_queued", "ocr_model_load_started",
                                      "ocr_model_load_completed", "ocr_dequeued", "ocr_worker_start_requested",
                                      "ocr_worker_ready", "ocr_inference_started", "ocr_native_response_received",
                                      "request_terminal"}));
  EXPECT_EQ(telemetry.openClocks(), 0u);
}

TEST_F(OcrServiceTest, TypedOutcomesCarryCodeMessageAndIds) {
  const OcrRecognizeOutcome missing =
      waitForTask(service->recognize({.imagePath = files.filePath("none.png"), .requestId = QStringLiteral("t")}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "inputMissing");
  EXPECT_EQ(missing.error().message, ocrFailureMessageForCode(QStringLiteral("inputMissing")));
  EXPECT_EQ(missing.error().details["requestId"], "t");
  EXPECT_EQ(missing.error().details["pipelineId"], "ocr/ppocrv6-small");

  const OcrRecognizeOutcome done = waitForTask(service->recognize({.imagePath = image, .requestId = QStringLiteral("u")}));
  ASSERT_TRUE(done) << done.error().code.toStdString();
  EXPECT_EQ(done->requestId, "u");
  EXPECT_EQ(done->pipelineId, "ocr/ppocrv6-small");
  EXPECT_TRUE(done->result.text.contains(QStringLiteral("Quarterly"))) << done->result.text.toStdString();
  EXPECT_FALSE(done->uiDiagnostic);
}

TEST_F(OcrServiceTest, OrdinaryFailuresAreReplyMaps) {
  EXPECT_EQ(common::writeJson(recognize({{"imagePath", ""}, {"pipelineId", "ocr/nope"}, {"requestId", "a"}})),
            R"({"ok":false,"code":"badArgs","requestId":"a","pipelineId":"ocr/nope"})");
  EXPECT_EQ(recognize({{"imagePath", image.toStdString()}, {"pipelineId", "ocr/nope"}})["code"], "unknownPipeline");
  EXPECT_EQ(common::writeJson(recognize({{"imagePath", image.toStdString()}, {"pipelineId", "ocr/ppocrv5-server"},
                                         {"requestId", "b"}})),
            R"({"ok":false,"code":"modelMissing","pipelineId":"ocr/ppocrv5-server","modelVersion":"ppocrv5-server-v3.9.2","requestId":"b"})");
  const auto missing = recognize({{"imagePath", files.filePath("none.png").toStdString()}});
  EXPECT_EQ(missing["code"], "inputMissing");
  EXPECT_EQ(missing["pipelineId"], "ocr/ppocrv6-small");  // the default pipeline
  EXPECT_FALSE(QString::fromStdString(missing["requestId"]).toLongLong() == 0);  // generated microseconds
  QFile junk(files.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an image");
  junk.close();
  EXPECT_EQ(recognize({{"imagePath", junk.fileName().toStdString()}})["code"], "decodeFailed");
  EXPECT_THROW(recognize({{"imagePath", 3}}), std::invalid_argument);
  EXPECT_FALSE(service->cachedReferenceCount("ocr/ppocrv6-small"));  // failures before the pipeline build none

  QImage blank(200, 80, QImage::Format_RGB888);
  blank.fill(Qt::white);
  const auto empty = recognize({{"imagePath", testing::saveTempImage(files, "blank.png", blank).toStdString()}});
  EXPECT_EQ(empty["ok"], true);
  EXPECT_EQ(empty["text"], "");
  EXPECT_TRUE(empty["lines"].empty());
  EXPECT_TRUE(empty["detectedLanguage"].is_null());
  EXPECT_EQ(empty["languageDetectionMethod"], "unicodeScript");
}

TEST_F(OcrServiceTest, BackendAndRevisionChangesRetireThePipeline) {
  ASSERT_EQ(diagnostic("cpu")["ok"], true);
  const auto other = diagnostic("directml", {{"backend", "directml"}});
  ASSERT_EQ(other["ok"], true) << common::writeJson(other);
  EXPECT_EQ(other["uiDiagnostic"]["pipelineRetireReason"], "backend_provider_cache_key_changed");
  EXPECT_EQ(other["uiDiagnostic"]["requestedBackend"], "directml");

  // A reinstall gives new file times: the fast key changes, a full check runs.
  QFile keys(smallFolder + "/keys.txt");
  ASSERT_TRUE(keys.open(QIODevice::ReadWrite));
  keys.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  keys.close();
  const auto revised = diagnostic("revised", {{"backend", "directml"}});
  EXPECT_EQ(revised["uiDiagnostic"]["pipelineRetireReason"], "model_revision_changed");
  const auto events = eventsOf("revised");
  EXPECT_NE(std::find(events.begin(), events.end(), "ocr_model_trust_verify_completed"), events.end());
  EXPECT_EQ(leases(), 1);
}

TEST_F(OcrServiceTest, AnotherPipelineRetiresAndUnloadsTheFirst) {
  installMediumStandIn();
  ASSERT_EQ(diagnostic("small")["ok"], true);
  const auto medium = diagnostic("medium", {{"pipelineId", "ocr/ppocrv6-medium"}});
  ASSERT_EQ(medium["ok"], true) << common::writeJson(medium);
  EXPECT_EQ(medium["uiDiagnostic"]["pipelineRetireReason"], "different_pipeline_requested");
  EXPECT_EQ(medium["uiDiagnostic"]["pipelineCacheHit"], false);
  EXPECT_FALSE(service->cachedReferenceCount("ocr/ppocrv6-small"));
  EXPECT_EQ(leases(), 1);  // the small model's lease went with its pipeline
  EXPECT_EQ(diagnostic("medium-2", {{"pipelineId", "ocr/ppocrv6-medium"}})["uiDiagnostic"]["pipelineCacheHit"], true);
}

TEST_F(OcrServiceTest, CancellationMidRunAndBeforeTheRequest) {
  const QString big = testing::saveTempImage(
      files, "big.png", testing::renderOcrText({1920, 1080}, {{"A line of text to read", 40, 40, 20},
                                                              {"Another line further down", 40, 600, 20}}));
  bool cancelReturned = false;
  std::optional<Json> reply;
  QTimer::singleShot(150, [&] {
    EXPECT_TRUE(service->isActive("long"));
    [](OcrInferenceService& s, bool& done, std::optional<Json>& r) -> QCoro::Task<void> {
      co_await s.cancel("long");
      EXPECT_TRUE(r.has_value());  // cancel returns only after the request replied
      done = true;
    }(*service, cancelReturned, reply);
  });
  reply = recognize({{"imagePath", big.toStdString()}, {"requestId", "long"}});
  EXPECT_EQ((*reply)["code"], "cancelled");
  spin(50);
  EXPECT_TRUE(cancelReturned);
  EXPECT_EQ(service->cachedReferenceCount("ocr/ppocrv6-small"), 0);
  EXPECT_EQ(eventsOf("long").back(), "request_terminal");

  waitForTask(service->cancel("early"));
  EXPECT_EQ(common::writeJson(recognize({{"imagePath", image.toStdString()}, {"requestId", "early"}})),
            R"({"ok":false,"code":"cancelled","failureCode":"cancelled","failureStage":"cancelled","requestId":"early","pipelineId":"ocr/ppocrv6-small"})");
  waitForTask(service->cancel("late"));
  spin(400);  // the mark is forgotten after the cancellation memory
  EXPECT_EQ(recognize({{"imagePath", image.toStdString()}, {"requestId", "late"}})["ok"], true);
}

TEST_F(OcrServiceTest, UninstallRetiresAnIdlePipelineButNotARunningOne) {
  ASSERT_EQ(recognize({{"imagePath", image.toStdString()}})["ok"], true);
  EXPECT_EQ(leases(), 1);

  std::optional<bool> whileRunning;
  QTimer::singleShot(30, [&] {
    [](OcrInferenceService& s, std::optional<bool>& out) -> QCoro::Task<void> {
      out = co_await s.releaseModelForUninstall("ocr/ppocrv6-small");
    }(*service, whileRunning);
  });
  ASSERT_EQ(recognize({{"imagePath", image.toStdString()}, {"requestId", "busy"}})["ok"], true);
  spin(20);
  ASSERT_TRUE(whileRunning.has_value());
  EXPECT_FALSE(*whileRunning);
  EXPECT_THROW(waitForTask(downloads.uninstall(ocrPpOcrV6Small(), registry.modelDir("ocr/ppocrv6-small"))),
               ModelInUseException);

  EXPECT_TRUE(waitForTask(service->releaseModelForUninstall("ocr/ppocrv6-small")));
  EXPECT_EQ(leases(), 0);
  waitForTask(downloads.uninstall(ocrPpOcrV6Small(), registry.modelDir("ocr/ppocrv6-small")));
  EXPECT_EQ(recognize({{"imagePath", image.toStdString()}})["code"], "modelMissing");
}

TEST_F(OcrServiceTest, UninstallThroughTheDownloadsAsksTheServiceFirst) {
  downloads.addUninstallGate([this](QString modelId) { return service->releaseModelForUninstall(std::move(modelId)); });
  const QString modelDir = registry.modelDir("ocr/ppocrv6-small");
  ASSERT_EQ(recognize({{"imagePath", image.toStdString()}})["ok"], true);

  std::optional<QString> whileRunning;
  QTimer::singleShot(30, [&] {
    [](ModelDownloadManager& d, QString dir, std::optional<QString>& out) -> QCoro::Task<void> {
      try {
        co_await d.uninstall(ocrPpOcrV6Small(), dir);
        out = QStringLiteral("uninstalled");
      } catch (const ModelInUseException& e) {
        out = e.code();
      }
    }(downloads, modelDir, whileRunning);
  });
  ASSERT_EQ(recognize({{"imagePath", image.toStdString()}, {"requestId", "busy"}})["ok"], true);
  spin(20);
  EXPECT_EQ(whileRunning, QStringLiteral("MODEL_IN_USE"));
  EXPECT_TRUE(QFileInfo(smallFolder).isDir());

  // Idle now: the cached pipeline is retired and its lease given back by the uninstall itself.
  waitForTask(downloads.uninstall(ocrPpOcrV6Small(), modelDir));
  EXPECT_EQ(leases(), 0);
  EXPECT_FALSE(QFileInfo(smallFolder).exists());
  EXPECT_EQ(service->cachedReferenceCount("ocr/ppocrv6-small"), std::nullopt);
  EXPECT_EQ(recognize({{"imagePath", image.toStdString()}})["code"], "modelMissing");
}

TEST_F(OcrServiceTest, NamedImagesAreReadOnlyFromAllowedPlaces) {
  QTemporaryDir captures, elsewhere;
  InputFileRule rule(std::vector<QString>{captures.path()});
  service = std::make_unique<OcrInferenceService>(registry, downloads, env.bridge(),
                                                  OcrInferenceService::Options{.telemetry = &telemetry,
                                                                               .inputRule = &rule});
  const QString inside = captures.filePath("shot.png");
  const QString outside = elsewhere.filePath("secret.png");
  const QString link = captures.filePath("link.png");
  ASSERT_TRUE(QFile::copy(image, inside));
  ASSERT_TRUE(QFile::copy(image, outside));
  ASSERT_TRUE(QFile::link(outside, link));
  const QString dotted = captures.path() + "/../" + QFileInfo(elsewhere.path()).fileName() + "/secret.png";
  const std::pair<QString, Json> cases[] = {
      {inside, true}, {outside, "inputRefused"}, {link, "inputRefused"}, {dotted, "inputRefused"},
      {captures.filePath("none.png"), "inputMissing"}, {elsewhere.filePath("none.png"), "inputMissing"}};
  for (const auto& [path, expected] : cases) {
    const Json reply = recognize({{"imagePath", path.toStdString()}});
    EXPECT_EQ(expected.is_boolean() ? reply["ok"] : reply["code"], expected) << path.toStdString();
  }
  rule.allowChosenFile(outside);
  EXPECT_EQ(recognize({{"imagePath", outside.toStdString()}})["text"],
            recognize({{"imagePath", inside.toStdString()}})["text"]);
}

TEST_F(OcrServiceTest, PipelinesUseTheFastCheck) {
  const Json list = encodeOcrPipelines(waitForTask(service->pipelines()));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], "ocr/ppocrv6-small");
  EXPECT_EQ(list[0]["installed"], true);
  EXPECT_EQ(list[0]["version"], "ppocrv6-small-v3.9.2");
  EXPECT_EQ(list[1]["installed"], false);
}

}  // namespace
}  // namespace app
