// The visible agent workflow in the real program on the test display: the source window opened
// through the desktop tools, the app's own desktop grab, the region in the annotation editor
// window, a rectangle and a mask dragged with the real pointer, the export, and the report that
// lists every step and the five images.
#include "app/main/testing/app_program_fixture.h"

#include <QImageReader>

#include "common/json.h"

namespace app {
namespace {

using common::Json;

// The run leaves its source window open for the user; later tests on the display need it gone.
struct SourceWindowCloser {
  ~SourceWindowCloser() {
    QProcess::execute("xdotool", {"search", "--name", "^Paint - Tolvane visible workflow$", "windowkill"});
  }
};

TEST(AppProgramVisibleWorkflowTest, TheRunWritesItsReportAndTheImagesOfEveryStage) {
  const SourceWindowCloser closer;
  StagedProgram program;
  ASSERT_TRUE(program.ready());
  QTemporaryDir work;
  // The source window it opens stays after the run and would hold this test's output open.
  const QString printed = work.filePath("stdout.txt");
  QProcess* process = program.start({"--visible-agent-workflow"}, work.path(), printed);
  ASSERT_NE(process, nullptr);
  const QString folder = work.filePath("artifacts/visible-agent-workflow");
  const QString reportPath = folder + "/report.json";
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(reportPath) || process->state() == QProcess::NotRunning; }, 90000))
      << program.log().toStdString();
  QFile file(reportPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program.log().toStdString();
  const std::optional<Json> report = common::parseJson(file.readAll().toStdString());
  ASSERT_TRUE(report && report->is_object());
  ASSERT_EQ((*report)["ok"], true) << report->dump(2) << program.log().toStdString();
  EXPECT_EQ((*report)["schema"], "quorvel.visible-agent-workflow.v2");
  EXPECT_EQ((*report)["steps"].back(), "exportAnnotation");
  EXPECT_EQ((*report)["reportPath"], reportPath.toStdString());
  for (const char* key : {"fullScreenPath", "regionPath", "editorObservationPath", "editorWindowObservationPath", "outputPath"}) {
    EXPECT_TRUE(QString::fromStdString((*report)[key].get<std::string>()).startsWith(folder)) << key;
  }
  for (const char* image : {"capture-fullscreen.png", "capture-region.png", "annotation-editor-visible.png",
                            "annotation-editor-window.png", "annotation-export.png"}) {
    EXPECT_TRUE(QImageReader(folder + "/" + image).canRead()) << image;
  }
  // What was dragged with the real pointer is in the export: it differs from the plain region.
  const QImage exported = QImage(folder + "/annotation-export.png").convertToFormat(QImage::Format_RGB32);
  const QImage plain = QImage(folder + "/capture-region.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(exported.size(), plain.size());
  int changed = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) changed += exported.pixel(x, y) != plain.pixel(x, y);
  }
  EXPECT_GT(changed, 1000) << "pixels changed by the dragged marks";
  int red = 0;
  for (int y = 0; y < exported.height(); ++y) {
    for (int x = 0; x < exported.width(); ++x) {
      const QRgb pixel = exported.pixel(x, y);
      red += qRed(pixel) > 220 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
    }
  }
  EXPECT_GT(red, 200) << "the rectangle in the red the run chose";
  if (changed <= 1000 || red <= 200) {
    // Kept beside the build for a person to look at.
    QDir().mkpath(QDir::current().filePath("visible-workflow-artifacts"));
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      QFile::remove(QDir::current().filePath("visible-workflow-artifacts/" + name));
      QFile::copy(folder + "/" + name, QDir::current().filePath("visible-workflow-artifacts/" + name));
    }
  }
  const QSize region = QImageReader(folder + "/capture-region.png").size();
  EXPECT_EQ(region.width(), (*report)["regionSize"]["width"].get<int>());
  EXPECT_EQ(QFileInfo(folder + "/annotation-export.png").size(), (*report)["outputBytes"].get<qint64>());
  EXPECT_EQ(process->state(), QProcess::Running) << "after a successful run the program stays";
  QFile again(reportPath);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  const QByteArray reportText = again.readAll();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(printed).size() >= reportText.size(); }, 5000));
  QFile out(printed);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_TRUE(out.readAll().contains(reportText)) << "the report is printed as it is written";
  // The source window it opened is still there for a person to compare.
  EXPECT_TRUE(QString::fromStdString((*report)["sourceWindow"]["title"]).toLower().contains("paint"));
}

}  // namespace
}  // namespace app
