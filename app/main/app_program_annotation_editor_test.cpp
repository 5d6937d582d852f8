// The annotation editor in the real program: a capture handed to it from the overlay's dock, a
// rectangle dragged with the real pointer, "复制" read back from the X11 clipboard, and the
// session saved into the history with its mark in the picture's pixels and drawn into its
// rendered file.
#include "app/main/testing/app_program_fixture.h"

#include "common/json.h"

namespace app {
namespace {

// One flat colour over the whole window, so the editor's picture of it is easy to find on screen.
class FlatWindow : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor::fromRgb(kFlat)); }

 public:
  static constexpr QRgb kFlat = 0xFFE8D2B4;
};

// The rectangle tool's colour, as the editor starts with it.
constexpr QRgb kMarkColor = 0xFF60A5FA;

class AnnotationEditorProgramTest : public CaptureProgramTest {
 protected:
  void SetUp() override {
    CaptureProgramTest::SetUp();
    // The default dock with the editor's item first, where the OCR item usually is.
    program.setPreference("capture.dockWorkspaces",
                          QString::fromStdString(common::writeJson(common::Json::array({{
                              {"name", "默认工作区"},
                              {"order", {"edit", "rect", "ellipse", "arrow", "polyline", "pen", "text", "sticky", "mask",
                                         "blur", "color", "translate"}},
                          }}))));
    // The editor remembers its last tool: the rectangle.
    program.setPreference("annotationEditor.preferences.v1", R"({"activeTool":"rect"})");
  }
  // The group window: the process's largest visible window that is not the overlay.
  static std::optional<QRect> editorWindow(qint64 pid) {
    std::optional<QRect> found;
    for (const QString& id : visibleWindowIds(pid)) {
      const QRect r = geometry(id);
      if (r.width() >= 500 && r.height() >= 300 && r.size() != QSize(3200, 1200) &&
          (!found || r.width() * r.height() > found->width() * found->height()))
        found = r;
    }
    return found;
  }
  struct Editor {
    QRect window;   // the group window on screen
    QRect picture;  // the 220 x 150 capture on its canvas
    QPoint onScreen(QPointF image) const { return picture.topLeft() + (image * (picture.width() / 220.0)).toPoint(); }
  };
  // A 220 x 150 capture of the flat window handed to the editor from the overlay's dock.
  std::optional<Editor> openEditor() {
    QProcess* process = startProgram();
    if (!process) return std::nullopt;
    const qint64 pid = process->processId();
    flat.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    flat.setGeometry(kPicture);
    flat.show();
    if (!QTest::qWaitForWindowExposed(&flat)) return std::nullopt;
    const QPoint inside = kPicture.center();
    if (!waitUntil([&] {
          QCoreApplication::processEvents();
          return grabDesktop().pixel(inside) == FlatWindow::kFlat;
        }, 5000))
      return std::nullopt;
    if (!startCapture(pid)) return std::nullopt;
    const QPoint from = kPicture.topLeft() + QPoint(40, 30);
    dragSelection(from, from + QPoint(220, 150));
    // The dock's first item (see the OCR hand-off test for its place).
    click(QPoint(kDockFirstItemLeft + 28, from.y() + 150 + 24 + 8 + 31), 1);
    if (!waitUntil([&] { return program.log().contains("transfer for annotationEditor: "); }, 6000)) return std::nullopt;
    if (!waitUntil([&] { return !overlayShown(pid); }, 5000)) return std::nullopt;
    flat.hide();
    std::optional<QRect> window;
    if (!waitUntil([&] {
          const std::optional<QRect> now = editorWindow(pid);
          const bool same = now && window && *now == *window;
          window = now;
          return same;
        }, 8000))
      return std::nullopt;
    const QImage shot = settledShot(*window);
    saveShot(shot, *window, "annotation-editor-program-opened.png");
    // The capture, scaled to fit the canvas.
    const QRect picture = boxOf(shot, *window, FlatWindow::kFlat);
    EXPECT_GT(picture.width(), 200) << "the capture is not shown";
    EXPECT_NEAR(double(picture.width()) / picture.height(), 220.0 / 150.0, 0.03);
    if (picture.width() <= 200) return std::nullopt;
    return Editor{*window, picture};
  }
  // A drag with the real pointer in eight steps.
  static void drag(QPoint start, QPoint end) {
    xdotool({"mousemove", "--sync", QString::number(start.x()), QString::number(start.y())});
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 8; ++i) {
      const QPoint at = start + (end - start) * i / 8;
      xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
      QThread::msleep(30);  // pointer pacing: a drag of timed steps, as a hand moves
    }
    const QRect area = QRect(start, end).normalized().adjusted(-20, -20, 20, 20);
    const QImage held = grabDesktop();
    xdotool({"mouseup", "1"});
    settledDesktop(area, held);  // the release has been drawn
  }
  QString sql(const QString& statement) {
    return run("sqlite3", {"-cmd", ".timeout 5000", program.path("data/tolvane/Tolvane/history/history.db"), statement})
        .trimmed();
  }
  // The marks of the annotation record once the history has one; empty when none came.
  QString savedAnnotations() {
    QString marks;
    waitUntil([&] {
      marks = sql("SELECT annotations_json FROM history_records WHERE kind = 'annotation'");
      return !marks.isEmpty();
    }, 8000);
    return marks;
  }

  FlatWindow flat;
};

TEST_F(AnnotationEditorProgramTest, ACaptureHandedToTheEditorGetsARectangleThatCopyAndSaveCarry) {
  const std::optional<Editor> editor = openEditor();
  ASSERT_TRUE(editor) << program.log().toStdString();
  const QRect window = editor->window;
  const QRect picture = editor->picture;
  const auto onScreen = [&](QPointF image) { return editor->onScreen(image); };
  QImage shot;

  // A drag from (40, 30) to (180, 120) in the picture's pixels.
  drag(onScreen({40, 30}), onScreen({180, 120}));
  shot = settledShot(window);
  saveShot(shot, window, "annotation-editor-program-drawn.png");
  const QRect drawn = boxOf(shot, picture, kMarkColor);
  ASSERT_GT(drawn.width(), 100) << "no rectangle on the canvas";

  // Ctrl+Z takes the rectangle back and Ctrl+Shift+Z brings it again; Ctrl+Y redoes as well.
  const std::pair<const char*, bool> steps[] = {{"ctrl+z", false}, {"ctrl+shift+z", true}, {"ctrl+z", false}, {"ctrl+y", true}};
  for (const auto& [keys, shown] : steps) {
    xdotool({"key", keys});
    const bool expected = shown;
    ASSERT_TRUE(waitUntil([&] { return (boxOf(settledShot(window), picture, kMarkColor).width() > 100) == expected; }, 3000))
        << keys;
  }

  // "复制": the third entry from the right of the tab's actions, which end where the window's
  // minimise and close buttons begin.
  const QPoint copy(window.right() + 1 - 7 - 77 - 34 - 34 - 17, window.top() + 6 + 16);
  click(copy, 1);
  QImage copied;
  ASSERT_TRUE(waitUntil([&] { return (copied = clipboardPng()).size() == QSize(220, 150); }, 5000))
      << copied.width() << "x" << copied.height() << "\n" << program.log().toStdString();
  const auto markAt = [](const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (kMarkColor & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect mark = markAt(copied);
  EXPECT_NEAR(mark.left(), 40, 3);
  EXPECT_NEAR(mark.top(), 30, 3);
  EXPECT_NEAR(mark.right(), 180, 3);
  EXPECT_NEAR(mark.bottom(), 120, 3);
  EXPECT_EQ(copied.pixel(110, 75) & 0xFFFFFF, FlatWindow::kFlat & 0xFFFFFF) << "the rectangle is an outline";
  EXPECT_EQ(copied.pixel(5, 5) & 0xFFFFFF, FlatWindow::kFlat & 0xFFFFFF);

  // "保存标注历史" stores the session in the history: the capture and its mark in the picture's pixels.
  click(copy + QPoint(34, 0), 1);
  const QString marks = savedAnnotations();
  ASSERT_FALSE(marks.isEmpty()) << program.log().toStdString();
  const std::optional<common::Json> saved = common::parseJson(marks.toStdString());
  ASSERT_TRUE(saved && saved->is_array() && saved->size() == 1) << marks.toStdString();
  EXPECT_EQ((*saved)[0]["type"], "rect");
  const common::Json& rect = (*saved)[0]["rect"];
  EXPECT_NEAR(rect["left"].get<double>(), 40, 3) << marks.toStdString();
  EXPECT_NEAR(rect["top"].get<double>(), 30, 3);
  EXPECT_NEAR(rect["width"].get<double>(), 140, 4);
  EXPECT_NEAR(rect["height"].get<double>(), 90, 4);
  EXPECT_EQ(sql("SELECT width || 'x' || height FROM history_records WHERE kind = 'annotation'"), "220x150");

  // The record's rendered file, which the history window shows, has the mark drawn in; its
  // original is the capture without it.
  const auto fileOf = [&](const char* role) {
    return sql(QStringLiteral("SELECT l.root_path || '/' || a.relative_path FROM history_assets a "
                              "JOIN history_locations l ON l.id = a.location_id "
                              "JOIN history_records r ON r.id = a.record_id "
                              "WHERE r.kind = 'annotation' AND a.role = '%1'")
                   .arg(QLatin1String(role)));
  };
  // The record's assets are stored a moment after its row.
  QImage rendered;
  waitUntil([&] { return (rendered = QImage(fileOf("rendered"))).size() == QSize(220, 150); }, 5000);
  ASSERT_EQ(rendered.size(), QSize(220, 150)) << fileOf("rendered").toStdString();
  const QRect renderedMark = markAt(rendered);
  EXPECT_NEAR(renderedMark.left(), 40, 3);
  EXPECT_NEAR(renderedMark.top(), 30, 3);
  EXPECT_NEAR(renderedMark.right(), 180, 3);
  EXPECT_NEAR(renderedMark.bottom(), 120, 3);
  const QImage original(fileOf("original"));
  ASSERT_EQ(original.size(), QSize(220, 150));
  EXPECT_TRUE(markAt(original).isEmpty()) << "the original carries no mark";
}

// "序号" in the real window: the button opens its panel, the panel's switch turns numbering on,
// and the next rectangle carries badge 1 on the canvas, in the copy and in the saved marks.
TEST_F(AnnotationEditorProgramTest, TheSequenceButtonsSwitchNumbersTheNextMark) {
  const std::optional<Editor> editor = openEditor();
  ASSERT_TRUE(editor) << program.log().toStdString();
  const QRect window = editor->window;
  // The dock along the window's bottom; the active tool (the rectangle) is its one filled button.
  constexpr QRgb kHighlight = 0xFF45494E;
  const QRect dock(window.left(), window.bottom() - 80, window.width(), 80);
  QImage shot = settledShot(window);
  const QRect rectangleButton = boxOf(shot, dock, kHighlight);
  ASSERT_GT(rectangleButton.width(), 20) << "no highlighted tool in the dock";
  // "序号" sits just left of "矩形", 4 px apart.
  click(QPoint(rectangleButton.left() - 4 - 14, rectangleButton.center().y()), 1);
  QRect highlighted;
  ASSERT_TRUE(waitUntil([&] {
    highlighted = boxOf(settledShot(window), dock, kHighlight);
    return highlighted.left() < rectangleButton.left() - 20;
  }, 3000)) << "the sequence button did not open its panel";
  shot = settledShot(window);
  saveShot(shot, window, "annotation-editor-program-sequence-panel.png");

  // The panel holds only its switch while nothing is selected, centred 38 px above the dock's top
  // (the dock is 64 high around its buttons, the panel 76 high ending 4 below the dock's top).
  const int dockTop = rectangleButton.center().y() - 32;
  saveShot(clickAndSettle(QPoint(window.center().x(), dockTop + 4 - 38), window), window,
           "annotation-editor-program-sequence-on.png");

  drag(editor->onScreen({40, 30}), editor->onScreen({180, 120}));
  shot = settledShot(window);
  saveShot(shot, window, "annotation-editor-program-sequence-drawn.png");

  // "保存标注历史" (see the test above for the tab's actions).
  click(QPoint(window.right() + 1 - 7 - 77 - 34 - 17, window.top() + 6 + 16), 1);
  const QString marks = savedAnnotations();
  ASSERT_FALSE(marks.isEmpty()) << program.log().toStdString();
  const std::optional<common::Json> saved = common::parseJson(marks.toStdString());
  ASSERT_TRUE(saved && saved->is_array() && saved->size() == 1) << marks.toStdString();
  ASSERT_TRUE((*saved)[0]["sequenceBadge"].is_object()) << "the rectangle has no badge: " << marks.toStdString();
  EXPECT_EQ((*saved)[0]["sequenceBadge"]["number"], 1) << marks.toStdString();
}

}  // namespace
}  // namespace app
