// The real host program with this module under the test display, on the real small OCR model and
// the real worker: a capture handed to OCR from the overlay's dock shows its recognised text in the
// OCR tab, "复制" puts it on the clipboard, a crop dragged in the image pane re-recognises only that
// region, and the history record of the tab gets each text once.
#include "app/main/testing/local_ocr_program_test.h"

#include "app/core/ocr/local/ocr_test_support.h"
#include "common/json.h"

namespace app {
namespace {

QString clipboardText() {
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-o"});
  xclip.waitForFinished(5000);
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

class OcrProgramTest : public LocalOcrProgramTest {
 protected:
  QProcess* startWithText() {
    QProcess* process = startProgram();
    if (!process) return nullptr;
    text.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    text.setGeometry(kText);
    text.show();
    if (!QTest::qWaitForWindowExposed(&text) || !waitUntilShown(text.image(), kText)) return nullptr;
    return process;
  }
  // The visible windows of the process other than the overlay and the main window.
  static std::optional<QRect> toolWindow(qint64 pid) { return toolGroupWindow(pid, QSize(400, 300)); }

  // The OCR record's text and content revision, "text|revision" per line.
  QString records() {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT ocr_text, content_revision FROM history_records WHERE kind = 'ocr'"}).trimmed();
  }

  static constexpr QRect kText{300, 200, 640, 200};
  TextPicture text{testing::renderOcrText(kText.size(), {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}})};
};

TEST_F(OcrProgramTest, ADockCaptureShowsItsTextCopiesAndACropRecognisesOnlyItsRegion) {
  QProcess* process = startWithText();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint from = kText.topLeft() + QPoint(4, 4);
  const QPoint to = kText.bottomRight() - QPoint(4, 4);
  dragSelection(from, to);
  // The dock's first item, as the capture tests place it.
  click(QPoint(kDockFirstItemLeft + 28, to.y() + 24 + 8 + 31));
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] { return (window = toolWindow(process->processId())).has_value(); }, 10000))
      << program.log().toStdString();
  ASSERT_EQ(window->size(), QSize(550, 380));
  const QString rendered = QStringLiteral("[ocr-dock] rendered response requestId=dock-ocr-");
  ASSERT_TRUE(waitUntil([&] { return program.log().contains(rendered); }, 60000)) << program.log().toStdString();
  EXPECT_TRUE(program.log().contains(QStringLiteral("\"success\":true"))) << program.log().toStdString();
  saveShot(settledDesktop(*window), *window, "ocr-program-result.png");

  // Places in the tab of that size: the result pane's copy button, the action bar's history
  // toggle, and the image pane's crop toggle and confirm button.
  const QPoint at = window->topLeft();
  const QPoint copy = at + QPoint(429, 345);
  const QPoint history = at + QPoint(336, 21);
  const QPoint cropToggle = at + QPoint(35, 345);
  const QPoint cropConfirm = at + QPoint(72, 345);
  const QString both = QStringLiteral("Quarterly report\nSecond line 2026");
  click(copy);
  EXPECT_TRUE(waitUntil([&] { return clipboardText() == both; }, 3000)) << clipboardText().toStdString();

  // History on while a result shows: saved at once, and once.
  click(history);
  ASSERT_TRUE(waitUntil([&] { return historyRecords() == 1; }, 5000)) << program.log().toStdString();
  QThread::msleep(1000);  // no second save may follow
  EXPECT_EQ(records(), both + QStringLiteral("|1"));

  // A crop over the second line: only that region is recognised, and the record takes that text.
  clickAndSettle(cropToggle, *window);
  dragSelection(at + QPoint(16, 187), at + QPoint(244, 215));
  saveShot(grabDesktop(), *window, "ocr-program-crop.png");
  click(cropConfirm);
  const QString second = QStringLiteral("Second line 2026");
  EXPECT_TRUE(waitUntil([&] { return records() == second + QStringLiteral("|2"); }, 60000))
      << records().toStdString() << program.log().toStdString();
  QThread::msleep(1000);  // no second save may follow
  EXPECT_EQ(records(), second + QStringLiteral("|2")) << "one save per text";
  EXPECT_EQ(historyRecords(), 1);
  saveShot(grabDesktop(), *window, "ocr-program-crop-result.png");
  click(copy);
  EXPECT_TRUE(waitUntil([&] { return clipboardText() == second; }, 3000)) << clipboardText().toStdString();
}

}  // namespace
}  // namespace app
