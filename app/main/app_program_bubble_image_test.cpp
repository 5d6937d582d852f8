// The real host program with this module under the test display: the screenshot bubble's image
// button asks for a file and opens the chosen image in the OCR tool window.
#include "app/main/testing/app_program_fixture.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;

// The visible windows of a process, with their frames.
std::vector<std::pair<QString, QRect>> windowsOf(qint64 pid) {
  std::vector<std::pair<QString, QRect>> windows;
  for (const QString& id : visibleWindowIds(pid))
    windows.emplace_back(id, geometry(id));
  return windows;
}

// A window of the process taller than the bubble, other than `except`.
std::optional<std::pair<QString, QRect>> largeWindow(qint64 pid, const QString& except = {}) {
  for (const auto& w : windowsOf(pid))
    if (w.first != except && w.second.height() > 200 && w.second.width() > 200) return w;
  return std::nullopt;
}

class BubbleImageProgramTest : public BubbleProgramTest {
 protected:
  // Starts the program and opens the file dialog from the bubble's action panel.
  void openImageDialog(qint64& pid, std::optional<std::pair<QString, QRect>>& dialog) {
    QProcess* process = startProgram();
    ASSERT_NE(process, nullptr) << program.log().toStdString();
    pid = process->processId();
    const std::optional<QRect> collapsed = settledBubble(pid);
    ASSERT_TRUE(collapsed) << program.log().toStdString();
    const std::optional<QRect> expanded = hoverBubble(pid, *collapsed);
    ASSERT_TRUE(expanded && expanded->width() > collapsed->width()) << "hovering opens the action panel";
    // The panel's second 30-pixel button, 8 pixels after the capture button, picks an image.
    click(QPoint(expanded->left() + 27 + 38, expanded->center().y()));
    ASSERT_TRUE(waitUntil([&] { return (dialog = largeWindow(pid)).has_value(); }, 5000))
        << "no file dialog\n" << program.log().toStdString();
  }
};

TEST_F(BubbleImageProgramTest, ItsImageButtonOpensTheChosenFileInTheOcrTool) {
  // Outside the capture folders: only the choice lets the tools read it.
  QTemporaryDir elsewhere;
  const QString picture = elsewhere.filePath("chosen.png");
  QImage image(360, 240, QImage::Format_RGB32);
  image.fill(kMagenta);
  ASSERT_TRUE(image.save(picture));

  qint64 pid = 0;
  std::optional<std::pair<QString, QRect>> dialog;
  ASSERT_NO_FATAL_FAILURE(openImageDialog(pid, dialog));
  saveShot(grabDesktop(), dialog->second.adjusted(-10, -30, 10, 10), "bubble-image-dialog.png");
  ASSERT_TRUE(typeIntoDialog(dialog->first, picture)) << "the file dialog stayed open";

  // The dialog goes and the OCR tool comes with the picture in it.
  std::optional<std::pair<QString, QRect>> tool;
  ASSERT_TRUE(waitUntil([&] {
    tool = largeWindow(pid, dialog->first);
    return tool && countOf(grabDesktop(), tool->second, kMagenta) > 2000;
  }, 10000)) << "the chosen picture is not shown\n" << program.log().toStdString();
  saveShot(grabDesktop(), tool->second.adjusted(-10, -10, 10, 10), "bubble-image-ocr-tool.png");
  EXPECT_FALSE(program.log().contains("[screenshot-bubble] image selection failed"));
  EXPECT_TRUE(bubble(pid).has_value()) << "opening the image keeps the bubble";
}

// A file that is no image opens nothing and says so in the log.
TEST_F(BubbleImageProgramTest, AFileThatIsNoImageOpensNothing) {
  QTemporaryDir elsewhere;
  const QString notes = elsewhere.filePath("notes.png");
  QFile file(notes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("these are notes, not pixels");
  file.close();

  qint64 pid = 0;
  std::optional<std::pair<QString, QRect>> dialog;
  ASSERT_NO_FATAL_FAILURE(openImageDialog(pid, dialog));
  ASSERT_TRUE(typeIntoDialog(dialog->first, notes)) << "the file dialog stayed open";
  const QString refused = QStringLiteral("[screenshot-bubble] selected image could not be decoded");
  ASSERT_TRUE(waitUntil([&] { return program.log().contains(refused); }, 5000)) << program.log().toStdString();
  QThread::msleep(500);  // nor a moment later
  EXPECT_FALSE(largeWindow(pid).has_value()) << "a tool window opened for a file that is no image";
}

}  // namespace
}  // namespace app
