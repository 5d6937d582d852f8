#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/core/chat/reply/ai_content_clipboard.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_message_actions.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/reply_html.h"
#include "app/features/chat/turn_budget.h"
#include "app/shared/widgets/view_environment.h"

// The reply view and the copy of a reply on the real X11 clipboard of the test display.
namespace app {
namespace {

void settle() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Sets a streaming text and waits for the runs that the turn's budget left for later.
void streamText(AiResponseContent& view, const QString& text) {
  view.setContent(text, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 10'000));
}

// `count` numbered paragraphs of a line of words `repeats` times: a reply of many runs.
QString numberedParagraphs(int count, int repeats) {
  QString text;
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("第 %1 段：").arg(i) + QStringLiteral("words that wrap in the reply ").repeated(repeats) + "\n\n";
  return text;
}

// Checks that exactly the runs reaching into `top`..`bottom` are visible; gives how many are.
int expectOnlyRunsInPartVisible(const AiResponseContent& view, int top, int bottom, const char* what) {
  int visible = 0;
  for (const QTextBrowser* run : view.findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly)) {
    const bool inPart = run->geometry().bottom() >= top && run->geometry().top() <= bottom;
    EXPECT_EQ(run->isVisibleTo(&view), inPart) << what << ": the run at " << run->y() << " in " << top << "-" << bottom;
    visible += inPart;
  }
  return visible;
}

TEST(AiResponseContentTest, PreparesOnlyWhenTheTextOrTheStreamingFlagChange) {
  AiResponseContent view;
  view.resize(600, 200);
  const QString text = QStringLiteral("说明\n| a | b | c | d | e |\n|---|---|---|---|---|\n| 1 | 2 | 3 | 4 | 5 |\n");
  streamText(view, text);
  EXPECT_EQ(view.preparations(), 1);
  EXPECT_EQ(view.tableMeasure().maxColumns, 0) << "no measuring while streaming";
  EXPECT_TRUE(view.preparedContent().startsWith("说明\n\n|"));
  view.setBodyColor(0xffff0000);
  streamText(view, text);
  EXPECT_EQ(view.preparations(), 1);
  view.setContent(text, false);
  EXPECT_EQ(view.preparations(), 2);
  EXPECT_EQ(view.tableMeasure().maxColumns, 5);
  EXPECT_TRUE(view.tableLayout().compact);
  EXPECT_GT(view.heightForWidth(600), 20);
}

TEST(AiResponseContentTest, AGrowingReplyDrawsOnlyItsLastRunAgain) {
  AiResponseContent view;
  view.resize(600, 200);
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("第 %1 段，包含 `code` 与 **粗体**，以及足够长的文字让每一段都有分量。\n\n").arg(i);
  streamText(view, text);
  const int first = view.segmentRenders();
  ASSERT_GT(first, 1) << "a long reply is drawn in several runs";
  streamText(view, text + QStringLiteral("新的一段"));
  EXPECT_EQ(view.segmentRenders(), first + 1);
  streamText(view, text + QStringLiteral("新的一段继续"));
  EXPECT_EQ(view.segmentRenders(), first + 2);
  // The end of the stream keeps the runs; only what changed is drawn again.
  view.setContent(text + QStringLiteral("新的一段继续"), false);
  EXPECT_LE(view.segmentRenders(), first + 3);
  QString joined;
  for (const QString& run : replySegments(view.preparedContent())) joined += run;
  EXPECT_EQ(joined, view.preparedContent()) << "the runs are the text, cut only between blocks";
}

// The runs' views lie one under another in order, without overlaps, filling the content.
void expectRunsStacked(const AiResponseContent& view) {
  int y = 0;
  for (const QTextBrowser* run : view.findChildren<QTextBrowser*>()) {
    EXPECT_GE(run->y(), y);
    EXPECT_LE(run->y(), y + 12) << "no more than the space between two blocks";
    EXPECT_EQ(run->width(), view.width());
    y = run->y() + run->height();
  }
  EXPECT_EQ(y, view.heightForWidth(view.width()));
}


// The reply view of a reply 500 px wide that streams `text` in, a few characters per update.
void streamInto(AiResponseContent& view, const QString& text) {
  view.resize(500, 100);
  for (qsizetype length = 40; length < text.size(); length += 97) streamText(view, text.left(length));
  streamText(view, text);
}

// The same reply set complete at once, and its runs all drawn.
void drawAtOnce(AiResponseContent& view, const QString& text) {
  view.resize(500, 100);
  view.setContent(text, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 10'000));
}

TEST(AiResponseContentTest, AStreamedReplyIsAsHighAsTheSameTextDrawnAtOnce) {
  QString text;
  for (int i = 0; i < 200; ++i) {
    text += QStringLiteral("第 %1 段，包含 `code` 与 **粗体**，以及让每一段都有分量的文字。\n\n").arg(i);
    if (i % 7 == 0) text += QStringLiteral("## 小节 %1\n\n- 一\n- 二\n\n").arg(i);
    if (i % 50 == 0)
      for (int item = 1; item <= 30; ++item)
        text += (item % 3 ? QStringLiteral("%1. 列表中的一项，说明文字。\n") : QStringLiteral("%1. 与下一项隔着空行的一项。\n\n")).arg(item);
  }
  AiResponseContent streamed;
  streamInto(streamed, text);
  AiResponseContent atOnce;
  drawAtOnce(atOnce, text);
  ASSERT_GT(streamed.findChildren<QTextBrowser*>().size(), atOnce.findChildren<QTextBrowser*>().size() + 5)
      << "the stream is cut into more runs";
  // Runs once lost the space below their last paragraph or heading and rounded their heights
  // up each on its own, so the more runs, the more the reply was off.
  EXPECT_NEAR(streamed.heightForWidth(500), atOnce.heightForWidth(500), 1);
  for (AiResponseContent* view : {&streamed, &atOnce}) {
    view->resize(500, view->heightForWidth(500));
    expectRunsStacked(*view);
  }
  // Complete, the streamed reply keeps its runs and draws as the text drawn at once.
  const int rendersBefore = streamed.segmentRenders();
  streamed.setContent(text, false);
  EXPECT_LE(streamed.segmentRenders(), rendersBefore + 1);
  EXPECT_NEAR(streamed.heightForWidth(500), atOnce.heightForWidth(500), 1);
  EXPECT_EQ(streamed.codeBlocks(), atOnce.codeBlocks());
  // Measured at another width, the runs stay laid out as they are drawn.
  EXPECT_GT(atOnce.heightForWidth(300), atOnce.heightForWidth(500));
  for (const QTextBrowser* run : atOnce.findChildren<QTextBrowser*>()) EXPECT_EQ(run->document()->textWidth(), 500);
}

// The colours met going down one pixel column of the drawn reply, in order, without repeats.
QList<QRgb> coloursDown(const QImage& image, int x, int top, int bottom) {
  QList<QRgb> colours;
  for (int y = top; y < bottom; ++y)
    if (colours.isEmpty() || colours.back() != image.pixel(x, y)) colours << image.pixel(x, y);
  return colours;
}

TEST(AiResponseContentTest, TablesAndCodeBlocksLieOnTheirColoursInsideAGrid) {
  AiResponseContent view;
  view.resize(400, 10);
  view.setSurfaceColor(0xfffafafa);
  view.setContent(QStringLiteral("```\nx\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"), false);
  view.resize(400, view.heightForWidth(400));
  settle();
  QImage image(view.size(), QImage::Format_ARGB32);
  const QRgb unpainted = 0xffff00ff;
  image.fill(unpainted);
  static_cast<QWidget&>(view).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const AppColorsScheme& colors = colorsOf(&view);
  const QRgb grid = compositeOver(colors.border.hairline, 0xfffafafa);
  // Down the code block's box just inside its left edge: its margin, a grid line, the stripe
  // colour (the box was once left unpainted), a grid line, the margin.
  const int middle = image.height() * 45 / 100;
  EXPECT_EQ(coloursDown(image, 0, 0, middle), (QList<QRgb>{unpainted, grid, unpainted}));
  EXPECT_EQ(coloursDown(image, 1, 0, middle), (QList<QRgb>{unpainted, grid, colors.bg.card, grid, unpainted}));
  // Down the table's first column, left of its text: grid, header, grid, body cell on the
  // surface, grid.
  const QList<QRgb> tableEdge = coloursDown(image, 4, middle, image.height());
  const qsizetype header = tableEdge.indexOf(QRgb(colors.bg.elevated));
  ASSERT_GT(header, 0);
  EXPECT_EQ(tableEdge.mid(header - 1, 5), (QList<QRgb>{grid, colors.bg.elevated, grid, 0xfffafafa, grid}));
}

// The widget drawn into an image on a colour nothing paints.
QImage drawn(AiResponseContent& view) {
  view.resize(view.width(), view.heightForWidth(view.width()));
  settle();
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(0xffff00ff);
  static_cast<QWidget&>(view).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The reply's text as its runs draw it, top to bottom: each character that is not a space, with
// its colour.
QList<std::pair<QChar, QRgb>> colouredText(const AiResponseContent& view) {
  QList<QTextBrowser*> runs = view.findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly);
  std::sort(runs.begin(), runs.end(), [](const QTextBrowser* a, const QTextBrowser* b) { return a->y() < b->y(); });
  QList<std::pair<QChar, QRgb>> text;
  for (const QTextBrowser* run : runs)
    for (QTextBlock block = run->document()->begin(); block.isValid(); block = block.next())
      for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        for (const QChar c : fragment.fragment().text())
          if (!c.isSpace()) text.push_back({c, fragment.fragment().charFormat().foreground().color().rgba()});
  return text;
}

// Runs the event loop until the reply's code blocks are highlighted.
void finishHighlighting(const AiResponseContent& view) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.highlightPending() && !view.drawingPending(); }, 10000));
}

TEST(AiResponseContentTest, AStreamedCodeBlockIsDrawnInPiecesThatLookAndCopyAsOneBlock) {
  // A short block, then a long one left open: indented, with lines that look like Markdown or
  // fences, blank lines (some of them at the ends of pieces) and a comment over many lines.
  QString text = QStringLiteral("先看一个短的：\n\n```sh\necho hi\n```\n\n然后是长的：\n\n  ````js\n  /* 注释开始\n");
  for (int i = 0; i < 60; ++i) text += QStringLiteral("  注释第 %1 行\n\n").arg(i);
  text += QStringLiteral("  注释结束 */\n  # 不是标题\n  - 不是列表\n  ```\n      const a = `x`;\n");
  for (int i = 0; i < 60; ++i) text += QStringLiteral("  let value%1 = compute(%1);\n%2").arg(i).arg(i % 3 ? "" : "\n");
  AiResponseContent streamed;
  streamInto(streamed, text);
  AiResponseContent atOnce;
  drawAtOnce(atOnce, text);
  ASSERT_GT(streamed.findChildren<QTextBrowser*>().size(), atOnce.findChildren<QTextBrowser*>().size() + 3)
      << "the open block is drawn in pieces";
  EXPECT_EQ(streamed.renderedHtml().count(QLatin1String(kCopyCodeScheme)), 2) << "one header on each block";
  // One frame, one stripe, one height: down the left and right grid lines, the stripe just inside
  // them and the padding left of the code, the colours met are those of the block drawn at once.
  EXPECT_NEAR(streamed.heightForWidth(500), atOnce.heightForWidth(500), 1);
  const QImage pieces = drawn(streamed);
  const QImage whole = drawn(atOnce);
  for (int x : {0, 1, 4, 498, 499})
    EXPECT_EQ(coloursDown(pieces, x, 0, pieces.height()), coloursDown(whole, x, 0, whole.height())) << "at x " << x;
  expectRunsStacked(streamed);
  // The copy button copies the whole block.
  EXPECT_EQ(streamed.codeBlocks(), atOnce.codeBlocks());
  ASSERT_EQ(streamed.codeBlocks().size(), 2);
  EXPECT_TRUE(streamed.codeBlocks()[1].startsWith(QStringLiteral("/* 注释开始\n注释第 0 行\n\n")));
  streamed.openAnchor(QUrl("copy-code:1"));
  settle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), atOnce.codeBlocks()[1]);
  EXPECT_EQ(streamed.renderedHtml().count(QStringLiteral("已复制")), 1);
  // The block closes and the reply goes on: the pieces stay as they are drawn, unhighlighted
  // (drawn again highlighted, the whole block would be laid out in one frame), and each update
  // draws again only the runs after them.
  const QString comment = QColor::fromRgba(colorsOf(&streamed).text.hint).name();
  const QRegularExpression wholeComment(
      QStringLiteral("<span style=\"color:%1\">/\\* 注释开始[^<]*注释第 59 行[^<]*注释结束 \\*/</span>").arg(comment));
  const qsizetype views = streamed.findChildren<QTextBrowser*>().size();
  const int renders = streamed.segmentRenders();
  const QString closed = text + QStringLiteral("  ````\n\n代码之后的说明，") + QStringLiteral("逐字到来。").repeated(30);
  int updates = 0;
  for (qsizetype length = text.size() + 3; length < closed.size(); length += 7, ++updates)
    streamText(streamed, closed.left(length));
  streamText(streamed, closed);
  EXPECT_GE(streamed.findChildren<QTextBrowser*>().size(), views) << "the pieces stay";
  EXPECT_LE(streamed.segmentRenders() - renders, 2 * (updates + 1)) << "only the runs after the pieces are drawn again";
  EXPECT_FALSE(streamed.renderedHtml().contains(wholeComment));
  AiResponseContent closedAtOnce;
  drawAtOnce(closedAtOnce, closed);
  EXPECT_EQ(streamed.codeBlocks(), closedAtOnce.codeBlocks());
  EXPECT_NEAR(streamed.heightForWidth(500), closedAtOnce.heightForWidth(500), 1);
  // Complete, the block keeps its pieces, drawn again none in that frame: they are highlighted
  // over the next turns of the event loop, each going on from where the one before ends, and then
  // look as the block drawn whole and highlighted, the comment coloured over all its lines.
  const int rendersBeforeComplete = streamed.segmentRenders();
  streamed.setContent(closed, false);
  EXPECT_TRUE(streamed.highlightPending());
  EXPECT_LE(streamed.segmentRenders() - rendersBeforeComplete, 1);
  finishHighlighting(streamed);
  EXPECT_GE(streamed.findChildren<QTextBrowser*>().size(), views) << "the pieces stay";
  EXPECT_EQ(streamed.renderedHtml().count(QLatin1String(kCopyCodeScheme)), 2) << "one header on each block";
  EXPECT_EQ(streamed.codeBlocks(), closedAtOnce.codeBlocks());
  EXPECT_NEAR(streamed.heightForWidth(500), closedAtOnce.heightForWidth(500), 1);
  ASSERT_TRUE(closedAtOnce.renderedHtml().contains(wholeComment));
  EXPECT_EQ(colouredText(streamed), colouredText(closedAtOnce));
  const QImage completePieces = drawn(streamed);
  const QImage completeWhole = drawn(closedAtOnce);
  for (int x : {0, 1, 4, 498, 499})
    EXPECT_EQ(coloursDown(completePieces, x, 0, completePieces.height()),
              coloursDown(completeWhole, x, 0, completeWhole.height()))
        << "at x " << x;
  expectRunsStacked(streamed);
  // Its copy button copies the whole block and says so once; the highlighting stays.
  streamed.openAnchor(QUrl("copy-code:1"));
  settle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), closedAtOnce.codeBlocks()[1]);
  EXPECT_EQ(streamed.renderedHtml().count(QStringLiteral("已复制")), 1);
  EXPECT_FALSE(streamed.highlightPending());
  closedAtOnce.openAnchor(QUrl("copy-code:1"));
  EXPECT_EQ(colouredText(streamed), colouredText(closedAtOnce));
}

// A streamed reply ending in a long code block with a comment over its pieces.
QString longCodeReply(const QString& comment) {
  QString text = QStringLiteral("代码如下：\n\n```cpp\n/* %1\n").arg(comment);
  for (int i = 0; i < 40; ++i) text += QStringLiteral("   注释第 %1 行\n").arg(i);
  text += QStringLiteral("*/\n");
  for (int i = 0; i < 500; ++i) text += QStringLiteral("int value%1 = compute(\"参数 %1\");\n").arg(i);
  return text;
}

TEST(AiResponseContentTest, ACodeBlockWaitingForItsHighlightingEndsWithTheLatestTextAndTheme) {
  const QString text = longCodeReply(QStringLiteral("第一版"));
  const AppTheme dark =
      AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::dark, PlatformBrightness::dark, std::nullopt);
  // What happens before the highlighting is done, and the reply it is then to look as.
  const struct {
    const char* what;
    std::function<void(ViewEnvironment&, AiResponseContent&)> meanwhile;
    QString expected;
    bool darkTheme;
  } cases[] = {
      {"the theme changes", [&](ViewEnvironment& environment, AiResponseContent&) { environment.setTheme(dark); }, text, true},
      {"the text changes",
       [](ViewEnvironment&, AiResponseContent& view) { view.setContent(longCodeReply(QStringLiteral("第二版")), false); },
       longCodeReply(QStringLiteral("第二版")), false},
      {"the reply streams on and completes again",
       [&](ViewEnvironment&, AiResponseContent& view) {
         streamText(view, text + QStringLiteral("int more = 1;\n"));
         EXPECT_FALSE(view.highlightPending()) << "nothing is highlighted while it streams";
         view.setContent(text + QStringLiteral("int more = 1;\n"), false);
       },
       text + QStringLiteral("int more = 1;\n"), false},
  };
  for (const auto& [what, meanwhile, expected, darkTheme] : cases) {
    QWidget root;
    ViewEnvironment environment(&root);
    auto* streamed = new AiResponseContent(&root);
    streamInto(*streamed, text);
    streamed->setContent(text, false);
    ASSERT_TRUE(streamed->highlightPending()) << what;
    // A turn or so of the highlighting, not all of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamed->renderedHtml().contains(QLatin1String("<span")); }, 10000)) << what;
    ASSERT_TRUE(streamed->highlightPending()) << what;
    meanwhile(environment, *streamed);
    finishHighlighting(*streamed);
    QWidget atOnceRoot;
    ViewEnvironment atOnceEnvironment(&atOnceRoot, darkTheme ? dark : ViewEnvironment::defaultTheme());
    auto* atOnce = new AiResponseContent(&atOnceRoot);
    drawAtOnce(*atOnce, expected);
    EXPECT_EQ(colouredText(*streamed), colouredText(*atOnce)) << what;
    EXPECT_EQ(streamed->codeBlocks(), atOnce->codeBlocks()) << what;
  }
  // A reply deleted while its highlighting waits leaves nothing to run.
  auto deleted = std::make_unique<AiResponseContent>();
  streamInto(*deleted, text);
  deleted->setContent(text, false);
  ASSERT_TRUE(deleted->highlightPending());
  deleted.reset();
  QTest::qWait(100);  // past the highlighting's wait: nothing of it may run
}

TEST(AiResponseContentTest, ACompletedStreamDrawsAgainTheRunsWhoseTablesItMeasured) {
  QString text = QStringLiteral("开头的一段文字，足够长，让表格落在后面的段里。\n\n").repeated(20);
  text += QStringLiteral("| a | b |\n|---|---|\n");
  for (int i = 0; i < 8; ++i) text += QStringLiteral("| %1 | x |\n").arg(i);
  text += QStringLiteral("\n") + QStringLiteral("表格后面的一段文字，足够长，让代码落在另一段里。\n\n").repeated(20);
  text += QStringLiteral("```cpp\nint open");
  AiResponseContent view;
  view.resize(600, 100);
  view.setSurfaceColor(0xfffafafa);
  for (qsizetype length = 50; length < text.size(); length += 50) streamText(view, text.left(length));
  streamText(view, text);
  const QString striped = QStringLiteral("<tr bgcolor=\"%1\">").arg(QColor::fromRgba(colorsOf(&view).bg.card).name());
  const qsizetype rowsOnStripes = view.renderedHtml().count(striped);  // no stripes while streaming
  const int renders = view.segmentRenders();
  view.setContent(text, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 10'000));
  // The run with the table (now striped) and the run with the block left open (now highlighted).
  EXPECT_EQ(view.segmentRenders(), renders + 2);
  EXPECT_TRUE(view.renderedHtml().contains(QStringLiteral("<span style=\"color:%1\">int</span>").arg(QColor::fromRgba(colorsOf(&view).brand.accentSecondary).name())));
  EXPECT_EQ(view.renderedHtml().count(striped), rowsOnStripes + 4) << "the 2nd, 4th, 6th and 8th body rows";
}

// A huge reply that did not stream, one paragraph: drawn in pieces over several turns of the
// event loop, not in one.
TEST(AiResponseContentTest, AHugeCompleteParagraphIsDrawnInPiecesOverSeveralTurns) {
  const QString text = QStringLiteral("flood words ").repeated(120000) + QStringLiteral("the end");
  AiResponseContent view;
  view.resize(600, 100);
  view.setContent(text, false);
  EXPECT_TRUE(view.drawingPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 20'000));
  EXPECT_GT(view.findChildren<QTextBrowser*>().size(), 500);
  EXPECT_TRUE(view.renderedHtml().contains(QStringLiteral("the end")));

  // Taken apart over several turns too, before it says it is done: a hidden view goes in about
  // 20 us here, so the reply is long enough to pass one turn's share several times over.
  const qsizetype drawn = view.findChildren<QTextBrowser*>().size();
  bool done = false;
  view.dismantle([&] { done = true; });
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_GT(view.findChildren<QTextBrowser*>().size(), 0);
  EXPECT_LT(view.findChildren<QTextBrowser*>().size(), drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20'000));
  EXPECT_TRUE(view.findChildren<QTextBrowser*>().isEmpty());
}

// In a running loop, replies drawn in one turn share its budget: once a huge reply has used it, a
// second reply waits for the next turn. Work run alone has a turn of its own, after a turn that
// draws nothing (the drawing may have run after the timers): a reply set up in it is drawn in the
// turn after.
TEST(AiResponseContentTest, RepliesDrawnInOneTurnShareItsBudget) {
  AiResponseContent huge;
  AiResponseContent small;
  AiResponseContent afterWork;
  for (AiResponseContent* view : {&huge, &small, &afterWork}) view->resize(600, 100);
  QEventLoop loop;
  int smallDrawnInTurn = -1;
  int drawnInWorkTurn = -1;
  QTimer nextTurn;  // started after the drawing: fires in the next run of timers
  nextTurn.setSingleShot(true);
  nextTurn.setInterval(0);
  bool workAfterNextTurn = false;
  QTimer::singleShot(0, &loop, [&] {
    // Long enough to spend the turn's drawing, short enough to be read in the turn (longer texts
    // are read off the loop and draw nothing in it).
    huge.setContent(QStringLiteral("flood words ").repeated(8000), false);
    small.setContent(QStringLiteral("短的回答"), false);
    smallDrawnInTurn = small.segmentRenders();
    nextTurn.start();
    TurnBudget::runAlone(&loop, [&] {
      workAfterNextTurn = !nextTurn.isActive();
      afterWork.setContent(QStringLiteral("另一段回答"), false);
      drawnInWorkTurn = afterWork.segmentRenders();
    });
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (drawnInWorkTurn >= 0 && !huge.drawingPending() && !small.drawingPending() && !afterWork.drawingPending()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(smallDrawnInTurn, 0);
  EXPECT_TRUE(small.renderedHtml().contains(QStringLiteral("短的回答")));
  EXPECT_EQ(drawnInWorkTurn, 0);
  EXPECT_TRUE(workAfterNextTurn) << "work alone waits for a turn that draws nothing";
  EXPECT_TRUE(afterWork.renderedHtml().contains(QStringLiteral("另一段回答")));
  EXPECT_FALSE(huge.drawingPending());
}

// A streamed reply updated in a turn whose drawing is spent reads its text in a later turn, once
// for all such updates, and shows the latest.
TEST(AiResponseContentTest, StreamedUpdatesInASpentTurnAreReadOnceLater) {
  AiResponseContent huge;
  AiResponseContent streamed;
  for (AiResponseContent* view : {&huge, &streamed}) view->resize(600, 100);
  streamText(streamed, QStringLiteral("开头"));
  QEventLoop loop;
  int readInTurn = -1;
  QTimer::singleShot(0, &loop, [&] {
    // Long enough to spend the turn's drawing, short enough to be read in the turn (longer texts
    // are read off the loop and draw nothing in it).
    huge.setContent(QStringLiteral("flood words ").repeated(8000), false);
    streamed.setContent(QStringLiteral("开头 一"), true);
    streamed.setContent(QStringLiteral("开头 一 二"), true);
    readInTurn = streamed.preparations();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (readInTurn >= 0 && !huge.drawingPending() && !streamed.drawingPending()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(readInTurn, 1);
  EXPECT_EQ(streamed.preparations(), 2);
  EXPECT_TRUE(streamed.renderedHtml().contains(QStringLiteral("开头 一 二")));
}

// A new width lays a long reply out again over several turns, the part shown first, and ends
// with its runs stacked at their heights at that width, as a reply drawn at it from the start.
TEST(AiResponseContentTest, ANewWidthLaysALongReplyOutAgainInPiecesThatEndAtItsHeights) {
  QString text;
  for (int i = 0; i < 140; ++i)
    text += QStringLiteral("第 %1 段：").arg(i) + QStringLiteral("words that wrap again at a new width ").repeated(16) + "\n\n";
  const auto drawnAt = [&](AiResponseContent& view, int width) {
    view.resize(width, 300);
    view.show();
    view.setContent(text, false);
    return QTest::qWaitFor([&] { return !view.drawingPending(); }, 20'000);
  };
  AiResponseContent view;
  ASSERT_TRUE(drawnAt(view, 700));
  view.setShownPart(0, 300);
  view.resize(420, 300);
  EXPECT_TRUE(view.drawingPending()) << "the whole reply was laid out again in one turn";
  const QList<QTextBrowser*> runs = view.findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly);
  ASSERT_GT(runs.size(), 10);
  EXPECT_EQ(runs.front()->width(), 420) << "the part shown is laid out first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 20'000));
  AiResponseContent fresh;
  ASSERT_TRUE(drawnAt(fresh, 420));
  EXPECT_EQ(view.heightForWidth(420), fresh.heightForWidth(420));
  for (const QTextBrowser* run : runs) ASSERT_EQ(run->width(), 420);
  EXPECT_FALSE(runs.back()->isVisible()) << "a run out of the part shown stays hidden";
}

// Wherever the part shown moves, as a reply grows under it or when it jumps, exactly the runs
// that reach into it are visible: those shown before it moved are hidden again.
TEST(AiResponseContentTest, ExactlyTheRunsInThePartShownAreVisibleWhereverItMoves) {
  const QString text = numberedParagraphs(90, 10);
  AiResponseContent view;
  view.resize(500, 300);
  view.show();
  view.setShownPart(0, 300);
  // Following the end as it grows.
  for (qsizetype length = 500; length < text.size(); length += 1700) {
    streamText(view, text.left(length));
    const int end = view.heightForWidth(500);
    view.setShownPart(end - 300, end);
    expectOnlyRunsInPartVisible(view, end - 300, end, "following the end");
  }
  streamText(view, text);
  const int height = view.heightForWidth(500);
  ASSERT_GT(view.findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly).size(), 20);
  const struct {
    int top, bottom;
    const char* what;
    bool anyVisible;
  } parts[] = {{0, 300, "back at the top", true},          {height / 2, height / 2 + 300, "the middle", true},
               {-400, -100, "above the reply", false},     {height + 100, height + 400, "below the reply", false},
               {height - 300, height, "the end", true},    {0, height, "the whole reply", true},
               {height / 3, height / 3 + 1, "one line", true}};
  for (const auto& part : parts) {
    view.setShownPart(part.top, part.bottom);
    EXPECT_EQ(expectOnlyRunsInPartVisible(view, part.top, part.bottom, part.what) > 0, part.anyVisible) << part.what;
  }
}

// In a running loop with the pointer over the reply, Qt asks the X server where the pointer is for
// every run shown, so the runs that come into the part may be shown over several turns: once the
// view has settled, exactly the runs in the part are visible wherever it moved, also after a move
// in the middle of such a showing.
TEST(AiResponseContentTest, RunsComingIntoThePartUnderThePointerAreAllShownInTheEnd) {
  const QString text = numberedParagraphs(300, 8);
  AiResponseContent view;
  view.resize(500, 900);
  view.show();
  view.setShownPart(0, 300);
  streamText(view, text);
  view.setContent(text, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.drawingPending(); }, 10'000));
  ASSERT_GT(view.findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly).size(), 50);
  QCursor::setPos(view.mapToGlobal(QPoint(250, 450)));
  QTest::mouseMove(&view, QPoint(250, 450));
  const int height = view.heightForWidth(500);
  const struct {
    int top, bottom;
    const char* what;
  } parts[] = {{0, height, "the whole reply"},    {height - 300, height, "the end"},   {0, 300, "back at the top"},
               {height / 2, height, "the lower half"}, {-400, -100, "above the reply"}, {0, height / 2, "the upper half"}};
  for (const bool movedWhileShowing : {false, true}) {
    for (const auto& part : parts) {
      SCOPED_TRACE(std::string(part.what) + (movedWhileShowing ? ", moved while showing" : ""));
      QEventLoop loop;
      QTimer::singleShot(0, &loop, [&] {
        if (movedWhileShowing) view.setShownPart(0, height);
        QTimer::singleShot(0, &loop, [&] { view.setShownPart(part.top, part.bottom); });
      });
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!view.drawingPending()) loop.quit();
      });
      QTimer::singleShot(5, &loop, [&] { poll.start(5); });
      QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
      loop.exec();
      expectOnlyRunsInPartVisible(view, part.top, part.bottom, part.what);
    }
  }
}

TEST(AiResponseContentTest, OnlyWebLinksWithAHostOpen) {
  AiResponseContent view;
  std::vector<QUrl> opened;
  view.setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
  view.setContent("x", false);
  for (const char* link : {"mailto:a@b.c", "https://", "javascript:alert(1)", "file:///etc/passwd", "https://example.com/a"})
    view.openAnchor(QUrl(QString::fromLatin1(link)));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().toString(), "https://example.com/a");
}

TEST(AiResponseContentTest, TheCopyButtonCopiesTheCodeAndSaysSo) {
  AiResponseContent view;
  view.setContent(QStringLiteral("```sh\necho hi\n```"), false);
  ASSERT_EQ(view.codeBlocks(), QStringList{"echo hi"});
  EXPECT_TRUE(view.renderedHtml().contains("复制代码"));
  view.openAnchor(QUrl("copy-code:0"));
  settle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "echo hi");
  EXPECT_TRUE(view.renderedHtml().contains("已复制"));
}

TEST(AiReplyClipboardTest, ACopiedReplyOffersThreeTypesAndPastesBackExactly) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X11 test display";
  const QString markdown = QStringLiteral("## 标题\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```py\nprint('x')\n```\n\n**粗体** 与 `code`");
  QWidget window;
  auto* child = new QWidget;
  AiMessageActionsParams params;
  params.copyText = markdown;
  params.copyTooltip = QStringLiteral("复制回答");
  auto* actions = new AiMessageActions(child, params, &window);
  window.resize(400, 200);
  actions->resize(400, 200);
  window.show();
  settle();
  auto* copy = actions->findChild<QToolButton*>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->toolTip(), "复制回答");
  copy->click();
  settle();

  // Another X11 client reads the offer while this process owns the selection.
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  while (!xclip.waitForFinished(20)) QCoreApplication::processEvents();
  const QStringList targets = QString::fromUtf8(xclip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(targets.contains("text/plain") || targets.contains("UTF8_STRING")) << targets.join(' ').toStdString();
  EXPECT_TRUE(targets.contains("text/html")) << targets.join(' ').toStdString();
  EXPECT_TRUE(targets.contains(AiContentClipboard::kMarkdownMimeType)) << targets.join(' ').toStdString();

  AiDraftField field;
  field.paste();
  EXPECT_EQ(field.toPlainText(), markdown);
}

}  // namespace
}  // namespace app
