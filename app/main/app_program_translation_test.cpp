// The real host program with this module: the main window starts its local translation service over
// the models root, next to the OCR service, without a failure in its log; a capture handed to
// translation from the overlay's dock opens the translation tab, whose picture is recognised by the
// real small OCR model on the real worker, and whose result is reported to the main window's ledger.
#include "app/main/testing/local_ocr_program_test.h"

#include "app/core/ocr/local/ocr_test_support.h"
#include "common/json.h"

namespace app {
namespace {

class TranslationProgramTest : public AppProgramTest {
 protected:
  void SetUp() override {
    AppProgramTest::SetUp();
    ASSERT_TRUE(models.isValid());
    qputenv("TOLVANE_MODELS_ROOT", models.path().toUtf8());
  }
  void TearDown() override { qunsetenv("TOLVANE_MODELS_ROOT"); }

  QTemporaryDir models;
};

TEST_F(TranslationProgramTest, TheMainWindowStartsItsTranslationServiceOverTheModelsRoot) {
  QProcess* process = program.start();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const QString started = QStringLiteral("local translation service started over ") + models.path();
  EXPECT_TRUE(waitUntil([&] { return program.log().contains(started); }, 20000)) << program.log().toStdString();
  EXPECT_FALSE(program.log().contains(QStringLiteral("the translation service did not start"))) << program.log().toStdString();
  EXPECT_EQ(process->state(), QProcess::Running);
}

TEST_F(TranslationProgramTest, ABadExtraManifestsFileIsRefusedWholeWithItsReason) {
  QFile file(models.filePath("extra-models.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"models": [{"id": "ocr/mirror", "group": "ocr", "version": "v1",
                 "files": [{"path": "det.onnx", "size": 10, "sha256": "abc", "url": "https://mirror.example/det.onnx"}]}]})");
  file.close();
  qputenv("TOLVANE_EXTRA_MODEL_MANIFESTS", file.fileName().toUtf8());
  QProcess* process = program.start();
  qunsetenv("TOLVANE_EXTRA_MODEL_MANIFESTS");
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const QString refused = "extra model manifests in " + file.fileName() +
                          " refused, none taken: model 0 ocr/mirror det.onnx: \"sha256\" is not allowed: abc";
  EXPECT_TRUE(waitUntil([&] { return program.log().contains(refused); }, 20000)) << program.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return program.log().contains("local translation service started over "); }, 20000));
  EXPECT_EQ(process->state(), QProcess::Running);
}

class TranslationTabProgramTest : public LocalOcrProgramTest {
 protected:
  QString ledger() const {
    QFile file(models.filePath("diagnostics/translation-timing.jsonl"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static std::optional<QRect> toolWindow(qint64 pid) { return toolGroupWindow(pid, QSize(300, 130)); }

  static constexpr QRect kText{300, 200, 640, 200};
  TextPicture text{testing::renderOcrText(kText.size(), {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}})};
};

TEST_F(TranslationTabProgramTest, ADockCaptureOpensTheTabRecognisesItsTextAndReportsTheResult) {
  QProcess* process = startProgram();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  text.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  text.setGeometry(kText);
  text.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&text) && waitUntilShown(text.image(), kText));
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint from = kText.topLeft() + QPoint(4, 4);
  const QPoint to = kText.bottomRight() - QPoint(4, 4);
  dragSelection(from, to);
  // The dock's "翻译" item, the last of the default workspace (after the colour picker).
  click(QPoint(kDockFirstItemLeft + 11 * 56 + 28, to.y() + 24 + 8 + 31));
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] { return (window = toolWindow(process->processId())).has_value(); }, 10000))
      << program.log().toStdString();
  EXPECT_EQ(window->size(), QSize(550, 380));
  // The tab's OCR of the capture succeeds; with no translation model installed the tab reports
  // its final state once, under the dock's request.
  EXPECT_TRUE(waitUntil([&] { return ledger().contains("\"event\":\"ocr_completed\"") && ledger().contains("\"success\":true"); }, 60000))
      << ledger().toStdString() << program.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return ledger().contains("\"event\":\"rendered\""); }, 30000))
      << ledger().toStdString() << program.log().toStdString();
  QThread::msleep(500);  // no second report may follow
  // One report: the main window writes its evidence and its timing line, and takes no second
  // report for the same request.
  EXPECT_EQ(ledger().count("\"event\":\"rendered\""), 2) << ledger().toStdString();
  saveShot(grabDesktop(), *window, "translation-program-tab.png");

  // A crop with the default selection (the middle 80 %) is cut from the capture's pixels into the
  // private folder and recognised again.
  const QDir privateTemp(program.path("runtime/tolvane/tmp"));
  const QStringList inputs = privateTemp.entryList({"tolvane_tool_input_*.png"}, QDir::Files);
  ASSERT_EQ(inputs.size(), 1) << inputs.join(' ').toStdString();
  const QSize captured = QImage(privateTemp.filePath(inputs.front())).size();
  const QPoint at = window->topLeft();
  saveShot(clickAndSettle(at + QPoint(37, 343), *window), *window, "translation-program-crop.png");
  click(at + QPoint(74, 343));
  QStringList crops;
  ASSERT_TRUE(waitUntil([&] { return !(crops = privateTemp.entryList({"tolvane_translation_crop_*.png"}, QDir::Files)).isEmpty(); }, 5000));
  EXPECT_EQ(QImage(privateTemp.filePath(crops.front())).size(),
            QSize(qRound(captured.width() * 0.8), qRound(captured.height() * 0.8)));
  EXPECT_EQ(QFileInfo(privateTemp.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
  EXPECT_TRUE(waitUntil([&] { return ledger().count("\"event\":\"ocr_completed\"") >= 2; }, 30000)) << ledger().toStdString();

  EXPECT_EQ(process->state(), QProcess::Running);
  EXPECT_FALSE(program.log().contains(QStringLiteral("translation failed:"))) << program.log().toStdString();
}

// The tab's translation on the local route, with the project's fixture models offered as extra
// catalog models and installed through the program's own installer: the random-weight GGUF model on
// the host's llama.cpp runtime, the SMaLL-100 copy model on the worker.
class LocalTranslationProgramTest : public TranslationTabProgramTest {
 protected:
  void SetUp() override {
    TranslationTabProgramTest::SetUp();
    qputenv("TOLVANE_TRANSLATION_TEST_MODE", "1");
    qputenv("TOLVANE_EXTRA_MODEL_MANIFESTS", models.filePath("extra-models.json").toUtf8());
    // English in, German out: the copy model gives its source back, which only a Latin target accepts.
    program.setPreference("translation.lastExplicitNonChineseTarget", "de");
  }
  void TearDown() override {
    qunsetenv("TOLVANE_TRANSLATION_TEST_MODE");
    qunsetenv("TOLVANE_EXTRA_MODEL_MANIFESTS");
    TranslationTabProgramTest::TearDown();
  }
  void install(const ExtraModelFiles& model) {
    // The served address is never reached: the installer reads the same files from the folder.
    writeExtraModelManifests(models.filePath("extra-models.json"), {model});
    QProcess installer;
    installer.start(qEnvironmentVariable("TOLVANE_BIN_DIR") + "/tolvane_model_install", {model.id, model.folder});
    ASSERT_TRUE(installer.waitForFinished(30000));
    ASSERT_EQ(installer.exitCode(), 0) << installer.readAllStandardError().toStdString();
  }
  // Captures the rendered text into the translation tab and waits for the model's ledger line.
  common::Json translateCapture(const QString& modelId) {
    QProcess* process = startProgram();
    if (!process) return {};
    hello.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    hello.setGeometry(kText);
    hello.show();
    if (!QTest::qWaitForWindowExposed(&hello) || !waitUntilShown(hello.image(), kText)) return {};
    if (!startCapture(process->processId())) return {};
    const QPoint to = kText.bottomRight() - QPoint(4, 4);
    dragSelection(kText.topLeft() + QPoint(4, 4), to);
    click(QPoint(kDockFirstItemLeft + 11 * 56 + 28, to.y() + 24 + 8 + 31));
    if (!waitUntil([&] { return (window = toolWindow(process->processId())).has_value(); }, 10000)) return {};
    common::Json entry;
    waitUntil([&] {
      for (const QString& line : ledger().split('\n', Qt::SkipEmptyParts)) {
        const auto parsed = common::parseJson(line.toStdString());
        // The tab's own request, not its prewarm and not the start marker.
        if (entry.is_null() && parsed && parsed->value("modelId", "") == modelId.toStdString() &&
            (parsed->value("event", "") == "translation_completed" || parsed->value("event", "") == "translation_failed") &&
            !parsed->value("requestId", "").ends_with(":prewarm"))
          entry = *parsed;
      }
      return !entry.is_null();
    }, 90000);
    return entry;
  }
  // The rendered report of a request, once the tab has shown its result.
  common::Json rendered(const std::string& requestId) {
    common::Json found;
    waitUntil([&] {
      for (const QString& line : ledger().split('\n', Qt::SkipEmptyParts)) {
        const auto parsed = common::parseJson(line.toStdString());
        if (parsed && parsed->value("event", "") == "rendered" && parsed->dump().find(requestId) != std::string::npos)
          found = *parsed;
      }
      return !found.is_null();
    }, 30000);
    return found;
  }

  QTemporaryDir packages;
  std::optional<QRect> window;
  TextPicture hello{testing::renderOcrText(kText.size(), {{"hello world", 24, 60, 40}})};
};

TEST_F(LocalTranslationProgramTest, TheTabTranslatesOnTheWorkerWithTheSmall100ModelAndReportsIt) {
  const QString id = QStringLiteral("translation/local-small100");
  install({id, "translation", qEnvironmentVariable("TRANSLATION_FIXTURES_DIR") + "/small100/split", "http://127.0.0.1:9",
           "translation/core/small100-int8"});
  const common::Json entry = translateCapture(id);
  ASSERT_FALSE(entry.is_null()) << ledger().toStdString() << program.log().toStdString();
  EXPECT_EQ(entry["event"], "translation_completed") << entry.dump();
  EXPECT_EQ(entry["success"], true) << entry.dump();
  EXPECT_EQ(entry["requestedModelId"], id.toStdString());
  const std::string requestId = entry.value("requestId", "");
  EXPECT_FALSE(requestId.empty());
  const common::Json report = rendered(requestId);
  EXPECT_FALSE(report.is_null()) << ledger().toStdString();
  saveShot(grabDesktop(), *window, "translation-program-small100.png");
  // "开启历史记录" (the clock in the action bar) saves the result: one translation record with the
  // translated text and the model; an edit of the translation saves into the same record.
  const QPoint at = window->topLeft();
  click(at + QPoint(337, 21));
  const QString database = program.path("data/tolvane/Tolvane/history/history.db");
  const auto record = [&] {
    return run("sqlite3", {database, "SELECT translated_text || '|' || IFNULL(corrected_translation_text, '') || '|' || "
                                     "effective_model_id || '|' || content_revision FROM history_records "
                                     "WHERE kind = 'translation'"})
        .trimmed();
  };
  EXPECT_TRUE(waitUntil([&] { return record() == "hello world|hello world|" + id + "|1"; }, 10000)) << record().toStdString();
  click(at + QPoint(400, 262));
  xdotool({"key", "End"});
  xdotool({"type", "!"});
  EXPECT_TRUE(waitUntil([&] { return record() == "hello world|hello world!|" + id + "|2"; }, 10000))
      << record().toStdString() << program.log().toStdString();
  saveShot(grabDesktop(), *window, "translation-program-history.png");
  EXPECT_FALSE(program.log().contains(QStringLiteral("extra model manifests in"))) << program.log().toStdString();
}

TEST_F(LocalTranslationProgramTest, TheTabsRequestRunsOnTheHostsLlamaCppRuntimeWithTheGgufModel) {
  const QString id = QStringLiteral("translation/local-gguf");
  const QString folder = packages.filePath("gguf");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("GGUF_FIXTURES_DIR") + "/tiny_translator.gguf", folder + "/model.gguf"));
  install({id, "translation", folder, "http://127.0.0.1:9", "translation/hy-mt2-1.8b-q4"});
  const common::Json entry = translateCapture(id);
  ASSERT_FALSE(entry.is_null()) << ledger().toStdString() << program.log().toStdString();
  // The random model never ends by itself: the host runs it to its token limit and the output
  // check refuses the truncated text, which the tab shows as a failure of that request.
  EXPECT_EQ(entry["event"], "translation_failed") << entry.dump();
  EXPECT_EQ(entry["requestedModelId"], id.toStdString());
  EXPECT_EQ(entry["provider"], "llama.cpp CPU") << entry.dump();
  EXPECT_EQ(entry["failureCode"], "generationFailed");
  EXPECT_EQ(entry["qualityFailureReason"], "truncated");
  EXPECT_GT(entry.value("nativeGeneratedTokens", 0), 0) << entry.dump();
  const std::string requestId = entry.value("requestId", "");
  EXPECT_FALSE(requestId.empty());
  EXPECT_FALSE(rendered(requestId).is_null()) << ledger().toStdString();
  saveShot(grabDesktop(), *window, "translation-program-gguf.png");
}

}  // namespace
}  // namespace app
