#include "app/core/ocr/local/ocr_reading_order.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

OcrLine line(const QString& text, double left, double top, double right, double bottom) {
  return OcrLine{text, 1, 0, {left, top, right, bottom}, {}};
}

QString read(const std::vector<OcrLine>& lines) { return joinOcrBlocks(ocrReadingBlocks(lines)); }

TEST(OcrReadingOrder, SidebarLinesAreReadBeforeThePaneBesideThem) {
  std::vector<OcrLine> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(line(QString("side%1").arg(i), 20, 40 + 40 * i, 120, 60 + 40 * i));
  for (int i = 0; i < 8; ++i) lines.push_back(line(QString("main%1").arg(i), 300, 42 + 30 * i, 900, 62 + 30 * i));
  const auto blocks = ocrReadingBlocks(lines);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(read(lines), "side0\nside1\nside2\nside3\nside4\nside5\n"
                         "main0\nmain1\nmain2\nmain3\nmain4\nmain5\nmain6\nmain7");
}

TEST(OcrReadingOrder, RowsThatLineUpAreReadAcross) {
  // Line numbers beside code, and two far-apart items of one list row.
  std::vector<OcrLine> lines;
  for (int i = 0; i < 5; ++i) {
    lines.push_back(line(QString::number(i + 1), 10, 20 * i, 22, 20 * i + 18));
    lines.push_back(line(QString("code%1").arg(i), 60, 20 * i + 1, 400, 20 * i + 19));
  }
  EXPECT_EQ(read(lines), "1 code0\n2 code1\n3 code2\n4 code3\n5 code4");
  EXPECT_EQ(read({line("Report.pdf", 20, 10, 120, 30), line("2026-12-15", 900, 11, 1000, 31)}),
            "Report.pdf 2026-12-15");
}

TEST(OcrReadingOrder, HeadingThenColumnsThenRowsBelow) {
  std::vector<OcrLine> lines{line("Title", 300, 0, 600, 30)};  // across the gutter
  for (int i = 0; i < 4; ++i) {
    lines.push_back(line(QString("left%1").arg(i), 20, 60 + 30 * i, 380, 80 + 30 * i));
    lines.push_back(line(QString("right%1").arg(i), 520, 65 + 34 * i, 900, 85 + 34 * i));
  }
  // Further down the two sides share a row: one row, not two panes.
  lines.push_back(line("below-left", 20, 600, 380, 620));
  lines.push_back(line("below-right", 520, 600, 900, 620));
  lines.push_back(line("below-right2", 520, 630, 900, 650));
  EXPECT_EQ(read(lines), "Title\nleft0\nleft1\nleft2\nleft3\nright0\nright1\nright2\nright3\n"
                         "below-left below-right\nbelow-right2");
}

TEST(OcrReadingOrder, TablesAndLabelsBesideValuesAreReadRowByRow) {
  // Cells far apart on shared rows, a header above; labels with a description below and a value
  // at the right edge of the label's row.
  std::vector<OcrLine> table{line("Name", 20, 0, 80, 20), line("Date", 500, 0, 560, 20)};
  for (int i = 1; i <= 5; ++i) {
    table.push_back(line(QString("file%1").arg(i), 20, 40 * i, 200, 40 * i + 20));
    table.push_back(line(QString("2026-12-1%1").arg(i), 500, 40 * i + 1, 620, 40 * i + 21));
  }
  EXPECT_EQ(read(table), "Name Date\nfile1 2026-12-11\nfile2 2026-12-12\nfile3 2026-12-13\n"
                         "file4 2026-12-14\nfile5 2026-12-15");
  std::vector<OcrLine> settings;
  for (int i = 0; i < 4; ++i) {
    // The description's box overlaps its label's a little and starts a pixel further right.
    settings.push_back(line(QString("label%1").arg(i), 40, 60 * i, 200, 60 * i + 26));
    settings.push_back(line(QString("about%1").arg(i), 41, 60 * i + 21, 300, 60 * i + 40));
    if (i != 2) settings.push_back(line(QString("value%1").arg(i), 800, 60 * i + 1, 900, 60 * i + 27));
  }
  EXPECT_EQ(read(settings), "label0 value0\nabout0\nlabel1 value1\nabout1\nlabel2\nabout2\nlabel3 value3\nabout3");
}

TEST(OcrReadingOrder, ProseOnTheLeftIsAColumnEvenOnSharedRows) {
  // Sentences 20 line heights long beside short lines on the very same baselines: two columns. Short
  // senders beside long subjects on shared rows stay rows.
  std::vector<OcrLine> columns, mails;
  for (int i = 0; i < 4; ++i) {
    columns.push_back(line(QString("sentence%1").arg(i), 300, 30 * i, 300 + 460 - 10 * i, 30 * i + 23));
    columns.push_back(line(QString("note%1").arg(i), 1200, 30 * i, 1360, 30 * i + 23));
    mails.push_back(line(QString("sender%1").arg(i), 20, 30 * i, 160, 30 * i + 23));
    mails.push_back(line(QString("subject%1").arg(i), 300, 30 * i, 760, 30 * i + 23));
  }
  EXPECT_EQ(read(columns), "sentence0\nsentence1\nsentence2\nsentence3\nnote0\nnote1\nnote2\nnote3");
  EXPECT_EQ(read(mails), "sender0 subject0\nsender1 subject1\nsender2 subject2\nsender3 subject3");
}

TEST(OcrReadingOrder, ChatBubblesOnBothSidesAreReadTopToBottom) {
  // Beside a contact list (a pane), bubbles that take turns left and right.
  std::vector<OcrLine> lines;
  for (int i = 0; i < 5; ++i) {
    lines.push_back(line(QString("contact%1").arg(i), 20, 26 + 70 * i, 150, 46 + 70 * i));
    lines.push_back(line(QString("preview%1").arg(i), 20, 52 + 70 * i, 200, 68 + 70 * i));
  }
  const bool mine[] = {false, false, true, false, true, true};
  for (int i = 0; i < 6; ++i)
    lines.push_back(mine[i] ? line(QString("mine%1").arg(i), 900, 84 + 64 * i, 1160, 104 + 64 * i)
                            : line(QString("theirs%1").arg(i), 340, 84 + 64 * i, 600, 104 + 64 * i));
  EXPECT_EQ(read(lines), "contact0\npreview0\ncontact1\npreview1\ncontact2\npreview2\ncontact3\npreview3\n"
                         "contact4\npreview4\ntheirs0\ntheirs1\nmine2\ntheirs3\nmine4\nmine5");
}

TEST(OcrReadingOrder, PanesBelowAMenuBarAndAboveAStatusBar) {
  std::vector<OcrLine> lines{line("File Edit View", 10, 4, 400, 22)};
  for (int i = 0; i < 6; ++i) lines.push_back(line(QString("tree%1").arg(i), 16, 52 + 24 * i, 120, 68 + 24 * i));
  for (int i = 0; i < 8; ++i) lines.push_back(line(QString("code%1").arg(i), 300, 50 + 22 * i, 700, 67 + 22 * i));
  lines.push_back(line("Ln 5, Col 12", 900, 780, 1000, 796));
  EXPECT_EQ(read(lines), "File Edit View\ntree0\ntree1\ntree2\ntree3\ntree4\ntree5\n"
                         "code0\ncode1\ncode2\ncode3\ncode4\ncode5\ncode6\ncode7\nLn 5, Col 12");
}

TEST(OcrReadingOrder, TitleAndStatusBarsOfAWindowStayAboveAndBelowItsPanes) {
  // A title centred on the window over a sidebar and a page; a status bar with an item at each edge.
  const auto window = [](bool statusBar) {
    std::vector<OcrLine> lines{line("Settings", 560, 6, 640, 24)};
    for (int i = 0; i < 6; ++i) lines.push_back(line(QString("nav%1").arg(i), 24, 50 + 40 * i, 130, 70 + 40 * i));
    for (int i = 0; i < 8; ++i) lines.push_back(line(QString("row%1").arg(i), 280, 48 + 34 * i, 700, 68 + 34 * i));
    if (statusBar) {
      lines.push_back(line("Ready", 8, 780, 60, 796));
      lines.push_back(line("v2.4", 1130, 780, 1180, 796));
    }
    return lines;
  };
  const QString panes = "nav0\nnav1\nnav2\nnav3\nnav4\nnav5\nrow0\nrow1\nrow2\nrow3\nrow4\nrow5\nrow6\nrow7";
  EXPECT_EQ(read(window(false)), "Settings\n" + panes);
  EXPECT_EQ(read(window(true)), "Settings\n" + panes + "\nReady v2.4");
  // A toolbar under the title bar spans them too.
  auto toolbar = window(true);
  toolbar.push_back(line("Back", 40, 30, 80, 44));
  toolbar.push_back(line("Search", 900, 30, 960, 44));
  for (auto& l : toolbar)
    if (l.text.startsWith("nav") || l.text.startsWith("row")) l.box.top += 20, l.box.bottom += 20;
  EXPECT_EQ(read(toolbar), "Settings\nBack Search\n" + panes + "\nReady v2.4");
}

TEST(OcrReadingOrder, ThePanesOwnFirstAndLastRowsStayInThePanes) {
  // The sidebar's first item beside the page's heading, a table's header beside it, and the sidebar's
  // item at its foot beside the page's last row: each of them lines up with its pane's lines near it.
  std::vector<OcrLine> lines{line("General", 24, 30, 100, 50), line("Heading", 280, 24, 480, 52),
                             line("Name", 280, 80, 330, 98), line("Size", 900, 80, 940, 98)};
  for (int i = 1; i < 6; ++i) lines.push_back(line(QString("nav%1").arg(i), 24, 30 + 46 * i, 120, 50 + 46 * i));
  for (int i = 0; i < 6; ++i) {
    lines.push_back(line(QString("file%1").arg(i), 280, 120 + 40 * i, 420, 138 + 40 * i));
    lines.push_back(line(QString("%1 KB").arg(i + 1), 890, 120 + 40 * i, 940, 138 + 40 * i));
  }
  lines.push_back(line("About", 24, 306, 90, 326));
  EXPECT_EQ(read(lines), "General\nnav1\nnav2\nnav3\nnav4\nnav5\nAbout\nHeading\nName Size\n"
                         "file0 1 KB\nfile1 2 KB\nfile2 3 KB\nfile3 4 KB\nfile4 5 KB\nfile5 6 KB");
}

TEST(OcrReadingOrder, BlanksReadAtALinesStartAreNotKept) {
  // The model reads the dash of "- saved" as a blank; where the line stands says it is not indented.
  EXPECT_EQ(read({line("$ ls", 10, 0, 60, 20), line(" saved 3 pictures", 10, 30, 200, 50)}), "$ ls\nsaved 3 pictures");
}

TEST(OcrReadingOrder, OneColumnKeepsThePlainRowOrder) {
  std::vector<OcrLine> lines{line("b", 100, 0, 150, 20), line("a", 0, 2, 80, 22), line("c", 0, 30, 300, 50),
                             line("d", 0, 60, 200, 80)};
  std::vector<OcrLine> rows = lines;
  sortInReadingOrder(rows, [](const OcrLine& l) -> const OcrBox& { return l.box; });
  const auto blocks = ocrReadingBlocks(lines);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(blocks[0][i].text, rows[i].text);
  EXPECT_EQ(read(lines), joinOcrLines(rows));
  EXPECT_TRUE(ocrReadingBlocks({}).empty());
  EXPECT_EQ(read({}), "");
}

}  // namespace
}  // namespace app
