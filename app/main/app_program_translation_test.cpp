// The real host program with this module: the main window starts its local translation service over
// the models root, next to the OCR service, without a failure in its log; a capture handed to
// translation from the overlay's dock opens the translation tab, whose picture is recognised by the
// real small OCR model on the real worker, and whose result is reported to the main window's ledger.
#include "app/main/app_program_fixture.h"

#include "app/core/ocr/ocr_test_support.h"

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

// A frameless window showing rendered text lines.
class TextPicture : public QRasterWindow {
 public:
  explicit TextPicture(QImage image) : image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  QImage image_;
};

class TranslationTabProgramTest : public CaptureProgramTest {
 protected:
  void SetUp() override {
    CaptureProgramTest::SetUp();
    QString why;
    ASSERT_FALSE(testing::installSmallOcrModel(models.path(), &why).isEmpty()) << why.toStdString();
    qputenv("TOLVANE_MODELS_ROOT", models.path().toUtf8());
    qputenv("QUORVEL_INFERENCE_WORKER", (qEnvironmentVariable("TOLVANE_BIN_DIR") + "/tolvane_inference_worker").toUtf8());
  }
  void TearDown() override {
    qunsetenv("TOLVANE_MODELS_ROOT");
    qunsetenv("QUORVEL_INFERENCE_WORKER");
  }
  QString ledger() const {
    QFile file(models.filePath("diagnostics/translation-timing.jsonl"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static std::optional<std::pair<QString, QRect>> toolWindow(qint64 pid) {
    const QStringList ids =
        run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
      const QRect r = geometry(id);
      if (r.size() != QSize(3200, 1200) && r.size() != QSize(480, 780) && r.width() >= 300 && r.height() >= 130)
        return std::pair(id, r);
    }
    return std::nullopt;
  }

  static constexpr QRect kText{300, 200, 640, 200};
  QTemporaryDir models;
  TextPicture text{testing::renderOcrText(kText.size(), {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}})};
};

TEST_F(TranslationTabProgramTest, ADockCaptureOpensTheTabRecognisesItsTextAndReportsTheResult) {
  QProcess* process = startProgram();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  text.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  text.setGeometry(kText);
  text.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
  QTest::qWait(300);
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint from = kText.topLeft() + QPoint(4, 4);
  const QPoint to = kText.bottomRight() - QPoint(4, 4);
  dragSelection(from, to);
  // The dock's "翻译" item, the last of the default workspace (after the colour picker).
  click(QPoint(1080 + 8 + 11 * 56 + 28, to.y() + 24 + 8 + 31));
  std::optional<std::pair<QString, QRect>> window;
  ASSERT_TRUE(waitUntil([&] { return (window = toolWindow(process->processId())).has_value(); }, 10000))
      << program.log().toStdString();
  EXPECT_EQ(window->second.size(), QSize(550, 380));
  // The tab's OCR of the capture succeeds; with no translation model installed the tab reports
  // its final state once, under the dock's request.
  EXPECT_TRUE(waitUntil([&] { return ledger().contains("\"event\":\"ocr_completed\"") && ledger().contains("\"success\":true"); }, 60000))
      << ledger().toStdString() << program.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return ledger().contains("\"event\":\"rendered\""); }, 30000))
      << ledger().toStdString() << program.log().toStdString();
  QThread::msleep(500);
  // One report: the main window writes its evidence and its timing line, and takes no second
  // report for the same request.
  EXPECT_EQ(ledger().count("\"event\":\"rendered\""), 2) << ledger().toStdString();
  saveShot(grabDesktop(), window->second, "translation-program-tab.png");

  // A crop with the default selection (the middle 80 %) is cut from the capture's pixels into the
  // private folder and recognised again.
  const QDir privateTemp(program.path("runtime/tolvane/tmp"));
  const QStringList inputs = privateTemp.entryList({"tolvane_tool_input_*.png"}, QDir::Files);
  ASSERT_EQ(inputs.size(), 1) << inputs.join(' ').toStdString();
  const QSize captured = QImage(privateTemp.filePath(inputs.front())).size();
  const QPoint at = window->second.topLeft();
  click(at + QPoint(37, 343));
  QThread::msleep(400);
  saveShot(grabDesktop(), window->second, "translation-program-crop.png");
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

}  // namespace
}  // namespace app
