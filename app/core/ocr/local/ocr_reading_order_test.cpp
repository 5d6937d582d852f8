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

TEST(OcrReadingOrder, HeadingThenColumnsThenPanesBelow) {
  std::vector<OcrLine> lines{line("Title", 300, 0, 500, 30)};
  for (int i = 0; i < 4; ++i) {
    lines.push_back(line(QString("left%1").arg(i), 20, 60 + 30 * i, 380, 80 + 30 * i));
    lines.push_back(line(QString("right%1").arg(i), 520, 65 + 34 * i, 900, 85 + 34 * i));
  }
  // Two panes further down: the upper right one is read before the lower left one.
  lines.push_back(line("below-left", 20, 600, 380, 620));
  lines.push_back(line("below-right", 520, 600, 900, 620));
  lines.push_back(line("below-right2", 520, 630, 900, 650));
  EXPECT_EQ(read(lines), "Title\nleft0\nleft1\nleft2\nleft3\nright0\nright1\nright2\nright3\n"
                         "below-left\nbelow-right\nbelow-right2");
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
