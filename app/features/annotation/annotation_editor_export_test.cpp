#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "common/testing/held_thread_pool.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class AnnotationEditorExport : public ::testing::Test {
 protected:
  AnnotationEditorExport()
      : exports(f.dir.filePath("exports")),
        output(*f.prefs, UserPictureFolders{f.dir.filePath("Pictures"), f.dir.filePath("Documents")}),
        stickyImages(f.dir.path()),
        service(&output, &stickyImages) {
    waitForTask(f.prefs->setString("settings.saveDir", exports));
  }

  AnnotationEditorState stateFor(const QString& path, std::int64_t w, std::int64_t h) {
    AnnotationEditorState s;
    s.input = test::imageInput(path, w, h);
    Mark mark = test::rectMark("m", QRectF(10, 10, 40, 30));
    mark.style.color = 0xFFFF0000;
    mark.style.strokeWidth = 6;
    SequenceBadgeStyle badge;
    badge.normalizedAnchor = QPointF(1, 1);
    badge.size = 18;
    mark.sequenceBadge = badge;
    s.document.add(mark);
    return s;
  }

  test::PreferenceFixture f;
  QString exports;
  ImageOutputStore output;
  StickyTemplateImageCache stickyImages;
  AnnotationEditorExportService service;
};

// The editor's window closes while the picture is read for an export or a copy: what resumes touches
// nothing of the service, whose memory is overwritten as a reused allocation would be, and writes
// nothing.
TEST_F(AnnotationEditorExport, AnExportWhoseServiceWentTouchesNothingOfIt) {
  const QString source = f.image("shot.png", 120, 90);
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "a copy" : "an export");
    common::testing::WipedRoom<AnnotationEditorExportService> room(0xA5);
    AnnotationEditorExportService& gone = room.make(&output, &stickyImages);
    // Named first: a temporary inside the awaited call is destroyed twice by GCC 12.
    const auto run = [&]() -> QCoro::Task<void> {
      AnnotationEditorState state = stateFor(source, 120, 90);
      if (copying) {
        QCoro::Task<QByteArray> copy = gone.renderPng(std::move(state));
        co_await std::move(copy);
      } else {
        QCoro::Task<AnnotationExport> exporting = gone.exportPng(QStringLiteral("gone.png"), false, std::move(state));
        co_await std::move(exporting);
      }
    };
    common::testing::HeldThreadPool pool;  // the picture is read only once the service went
    QCoro::Task<void> running = run();
    room.end();
    pool.release();
    try {
      waitForTask(std::move(running));
      ADD_FAILURE() << "it ended as if the editor were there";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), "标注编辑器已关闭，导出已停止");
    }
  }
  EXPECT_FALSE(QFile::exists(QDir(exports).filePath("gone.png")));
}

TEST_F(AnnotationEditorExport, WritesAVerifiedPngWithTheMarks) {
  const QString source = f.image("shot.png", 120, 90);
  const Json result = waitForTask(exportImageReply(service, "result.png", false, stateFor(source, 120, 90)));
  ASSERT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["path"], QDir(exports).filePath("result.png").toStdString());
  EXPECT_EQ(result["width"], 120);
  EXPECT_EQ(result["height"], 90);
  EXPECT_EQ(result["verification"]["visualAccuracy"], "notVerified");
  EXPECT_EQ(result["verification"]["editableHistoryRestored"], false);
  const QImage image(QString::fromStdString(result["path"]));
  EXPECT_EQ(image.size(), QSize(120, 90));
  EXPECT_EQ(QColor(image.pixel(10, 25)).red(), 255);
  EXPECT_EQ(image.pixel(80, 70), 0xFFFFFFFFu);
  // Badges are left out while numbering is off.
  EXPECT_EQ(image.pixel(50, 40) & 0xFFFFFF, 0xFF0000u) << "edge of the rectangle";
  EXPECT_EQ(image.pixel(55, 45), 0xFFFFFFFFu);
  EXPECT_EQ(QDir(exports).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

  AnnotationEditorState numbered = stateFor(source, 120, 90);
  numbered.sequenceEnabled = true;
  const QImage badged = QImage::fromData(waitForTask(service.renderPng(numbered)));
  EXPECT_NE(badged.pixel(55, 45), 0xFFFFFFFFu);
}

TEST_F(AnnotationEditorExport, OutputHasTheRecordedSizeOfTheInput) {
  const QString source = f.image("big.jpg", 160, 120, Qt::blue);
  const QImage image = QImage::fromData(waitForTask(service.renderPng(stateFor(source, 80, 60))));
  EXPECT_EQ(image.size(), QSize(80, 60));
  EXPECT_GT(QColor(image.pixel(70, 50)).blue(), 240) << "the file's top-left quarter, not a scaled copy";
}

TEST_F(AnnotationEditorExport, RefusalsAnswerTheirCodes) {
  const QString source = f.image("shot.png", 40, 40);
  auto code = [&](std::optional<QString> name, bool overwrite, AnnotationEditorState s) {
    return waitForTask(exportImageReply(service, std::move(name), overwrite, std::move(s))).value("code", Json("ok"));
  };
  EXPECT_EQ(code("a.png", false, AnnotationEditorState{}), "annotationInputMissing");
  EXPECT_EQ(code("a.png", false, stateFor(f.dir.filePath("none.png"), 40, 40)), "annotationInputNotFound");
  QFile junk(f.dir.filePath("junk.png"));
  junk.open(QIODevice::WriteOnly);
  junk.write("not an image");
  junk.close();
  EXPECT_EQ(code("a.png", false, stateFor(junk.fileName(), 40, 40)), "annotationInputInvalid");
  EXPECT_EQ(code("a.png", false, stateFor(source, 0, 40)), "annotationInputSizeInvalid");
  EXPECT_THROW(waitForTask(exportImageReply(service, "a.jpg", false, stateFor(source, 40, 40))), InvalidArgumentError);

  // The source inside the output folder cannot be overwritten, whatever the case of its name.
  const QString inside = QDir(exports).filePath("Shot.png");
  QDir().mkpath(exports);
  QFile::copy(source, inside);
  EXPECT_EQ(code("shot.PNG", true, stateFor(inside, 40, 40)), "sourceOverwriteDenied");

  // A folder part is dropped; a second export needs overwrite; the earlier file is kept meanwhile.
  EXPECT_EQ(code("/elsewhere/result.png", false, stateFor(source, 40, 40)), "ok");
  EXPECT_TRUE(QFile::exists(QDir(exports).filePath("result.png")));
  const Json again = waitForTask(exportImageReply(service, "result.png", false, stateFor(source, 40, 40)));
  EXPECT_EQ(again["code"], "alreadyExists");
  EXPECT_EQ(again["path"], QDir(exports).filePath("result.png").toStdString());
  EXPECT_EQ(code("result.png", true, stateFor(source, 40, 40)), "ok");

  const Json named = waitForTask(exportImageReply(service, "  ", false, stateFor(source, 40, 40)));
  EXPECT_TRUE(QString::fromStdString(named["path"]).section('/', -1).startsWith("tolvane-annotated-"));

  try {
    waitForTask(service.renderPng(AnnotationEditorState{}));
    ADD_FAILURE();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "标注编辑器当前没有载入图片");
  }
}

}  // namespace
}  // namespace app
