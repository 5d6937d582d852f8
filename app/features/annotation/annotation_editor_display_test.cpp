// The editor page in a real window on the test display: an image handed over as a transfer, a
// rectangle dragged with xdotool as a person would, "复制" read back from the X11 clipboard with
// xclip, and an export of the input's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/features/annotation/annotation_editor_canvas.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/features/annotation/annotation_editor_window_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;

QByteArray run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  while (!process.waitForFinished(10)) QCoreApplication::processEvents();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString();
  return process.readAllStandardOutput();
}

void xdotool(const QStringList& arguments) { run("xdotool", arguments); }

TEST(AnnotationEditorDisplay, DragCopyAndExportThroughTheRealDisplay) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test display";
  test::PreferenceFixture f;
  testing::TestWindow window({900, 640});
  window->setWindowTitle("annotation-editor-display-test");
  AnnotationEditorController controller(f.prefs.get(), false);
  ImageOutputStore output(*f.prefs, UserPictureFolders{f.dir.filePath("Pictures"), f.dir.filePath("Documents")});
  common::waitForTask(f.prefs->setString("settings.saveDir", f.dir.filePath("exports")));
  AnnotationEditorExportService exporter(&output, nullptr);
  platform::Clipboard clipboard;
  ToolWindowActionRegistry registry;

  AnnotationEditorPageDependencies d;
  d.controller = &controller;
  d.exporter = &exporter;
  d.clipboard = &clipboard;
  d.tabId = QStringLiteral("tab-1");
  d.historySave = [](AnnotationHistoryEntry) -> QCoro::Task<std::optional<HistoryToolContext>> { co_return std::nullopt; };
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new AnnotationEditorWindowPage(std::move(d));
  ToolWindowTabActionScope::attach(page, "tab-1", &registry);
  layout->addWidget(page);
  auto* host = new AppFeedbackHost(column, AppFeedbackPlacement::toolWindow, window.get());
  host->setGeometry(window->rect());
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  // The image arrives as a transfer, as a capture does.
  const QString image = f.image("capture.png", 800, 500, QColor(250, 250, 250));
  ToolTransfer transfer;
  transfer.transferId = "capture-1";
  transfer.target = DesktopWindowKind::annotationEditor;
  transfer.input = test::imageInput(image, 800, 500);
  common::waitForTask(page->acceptTransfer(transfer));
  ASSERT_TRUE(controller.state().input);
  QTest::qWaitFor([&] { return page->canvas()->surface()->isVisible(); }, 3000);

  // Choose the rectangle tool, then drag over the canvas with the real pointer.
  page->activateTool(MarkType::rect);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->stylePanel() && page->stylePanel()->isVisible(); }, 2000));
  ASSERT_TRUE(testing::waitUntilDrawn(window.get()));
  SharedAnnotationCanvas* surface = page->canvas()->surface();
  const QTransform toView = surface->imageToView();
  const QPoint from = surface->mapToGlobal(toView.map(QPointF(100, 100)).toPoint());
  const QPoint to = surface->mapToGlobal(toView.map(QPointF(400, 300)).toPoint());
  xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
  xdotool({"mousedown", "1"});
  for (int i = 1; i <= 10; ++i) {
    const QPoint p = from + (to - from) * i / 10;
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(10);  // pointer pacing: a drag of timed steps, as a hand moves
  }
  xdotool({"mouseup", "1"});
  QTest::qWaitFor([&] { return !controller.state().marks().isEmpty(); }, 2000);
  ASSERT_EQ(controller.state().marks().size(), 1);
  const QRectF drawn = controller.state().marks()[0].rect;
  EXPECT_NEAR(drawn.left(), 100, 3);
  EXPECT_NEAR(drawn.bottom(), 300, 3);

  // "复制" puts the annotated PNG on the X11 clipboard.
  const ToolWindowActionModel* model = registry.modelFor("tab-1");
  ASSERT_TRUE(model);
  for (const ToolWindowActionItem& item : model->items)
    if (item.id == "copy") item.onPressed();
  QTest::qWaitFor([&] { return host->current() && host->current()->message == "已复制标注图片"; }, 3000);
  ASSERT_TRUE(host->current());
  EXPECT_EQ(host->current()->message, "已复制标注图片");
  const QByteArray png = run("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  const QImage copied = QImage::fromData(png, "PNG");
  ASSERT_EQ(copied.size(), QSize(800, 500));
  // The edge's darkest pixel across its anti-aliased width is the mark's colour.
  const QRgb markColor = controller.state().marks()[0].style.color;
  int edgeX = -1;
  for (int x = int(drawn.left()) - 3; x <= int(drawn.left()) + 3; ++x)
    if (copied.pixel(x, 200) == markColor) edgeX = x;
  ASSERT_GE(edgeX, 0) << "no pixel of the rectangle's colour on its left edge";
  const QRgb edge = copied.pixel(edgeX, 200);
  EXPECT_EQ(copied.pixel(250, 200), QColor(250, 250, 250).rgb());

  // The export writes a PNG of the input's size with the mark.
  const Json result = common::waitForTask(exportImageReply(exporter, QStringLiteral("out.png"), false, controller.state()));
  ASSERT_EQ(result["ok"], true) << result.dump();
  const QImage exported(QString::fromStdString(result["path"]));
  EXPECT_EQ(exported.size(), QSize(800, 500));
  EXPECT_EQ(exported.pixel(edgeX, 200), edge);
  const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
  if (!shots.isEmpty()) window->grab().save(QDir(shots).filePath("annotation-editor-display.png"));
}

// The corner hands the drag to the window manager, which resizes the window.
TEST(AnnotationEditorDisplay, TheResizeCornerResizesTheWindow) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test display";
  test::PreferenceFixture f;
  testing::TestWindow window({700, 480});
  window->setWindowTitle("annotation-editor-resize-test");
  platform::WindowManager windowManager(window.get());
  AnnotationEditorController controller(f.prefs.get(), false);
  AnnotationEditorPageDependencies d;
  d.controller = &controller;
  d.windowManager = &windowManager;
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new AnnotationEditorWindowPage(std::move(d));
  layout->addWidget(page);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The window manager has placed and framed the window once it gives it the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const QSize before = window->size();
  QWidget* corner = page->resizeCorner();
  ASSERT_EQ(corner->mapTo(page, QPoint(corner->width(), corner->height())), QPoint(page->width(), page->height()));
  const QPoint from = corner->mapToGlobal(QPoint(corner->width() - 5, corner->height() - 5));
  const QPoint to = from + QPoint(120, 80);
  xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
  xdotool({"mousedown", "1"});
  QTest::qWait(100);  // pointer pacing: the press, then the drag
  for (int i = 1; i <= 8; ++i) {
    const QPoint p = from + (to - from) * i / 8;
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(30);  // pointer pacing
  }
  xdotool({"mouseup", "1"});
  QTest::qWaitFor([&] {
    return std::abs(window->width() - before.width() - 120) <= 6 && std::abs(window->height() - before.height() - 80) <= 6;
  }, 3000);
  EXPECT_NEAR(window->width(), before.width() + 120, 6);
  EXPECT_NEAR(window->height(), before.height() + 80, 6);
  EXPECT_EQ(corner->mapTo(page, QPoint(corner->width(), corner->height())), QPoint(page->width(), page->height()))
      << "the corner follows the page's new size";
}

}  // namespace
}  // namespace app
