#include "app/core/ocr/local/ocr_code_indentation.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// A line set in a monospace font of `cell` px per character, `indent` cells in from x = 100.
OcrLine mono(const QString& text, int indent, int row, double cell = 9) {
  const double left = 100 + indent * cell;
  return OcrLine{text, 1, 0, {left - 3, 20.0 * row, left + text.size() * cell + 3, 20.0 * row + 16}, {}};
}

TEST(OcrCodeIndentation, MonospaceLinesAreIndentedByTheirCells) {
  const std::vector<OcrLine> block{mono("def save(image):", 0, 0), mono("if image is None:", 4, 1),
                                   mono("return False", 8, 2), mono("}", 4, 3), mono("return image.save()", 4, 4)};
  EXPECT_EQ(ocrCodeIndents(block), (std::vector<int>{0, 4, 8, 4, 4}));
}

TEST(OcrCodeIndentation, LineNumbersAreSkippedAndTheCodeIndented) {
  // Numbers 10 to 14 left of the code; 12 is a blank line, its number alone on its row.
  std::vector<OcrLine> block;
  const int indents[] = {0, 2, -1, 4, 2};
  const char* code[] = {"int main(int argc) {", "if (ready) {", "", "return run();", "}"};
  for (int i = 0; i < 5; ++i) {
    block.push_back(OcrLine{QString::number(i + 10), 1, 0, {30, 20.0 * i, 50, 20.0 * i + 16}, {}});
    if (indents[i] >= 0) block.push_back(mono(code[i], indents[i], i));
  }
  EXPECT_EQ(ocrCodeIndents(block), (std::vector<int>{0, 0, 0, 2, 0, 0, 4, 0, 2}));
}

TEST(OcrCodeIndentation, OnlyTheMonospaceRowsOfABlockAreIndented) {
  // A paragraph in a proportional font under the code, its lines further left than the code's.
  const std::vector<OcrLine> block{mono("def save(image):", 0, 0), mono("if image is None:", 4, 1),
                                   mono("return False", 8, 2), mono("return image.save()", 4, 3),
                                   OcrLine{"The quarterly report shows steady growth.", 1, 0, {60, 80, 330, 96}, {}}};
  EXPECT_EQ(ocrCodeIndents(block), (std::vector<int>{0, 4, 8, 4, 0}));
}

TEST(OcrCodeIndentation, OuterBracesAndChineseCommentsSetTheEdge) {
  // JSON whose only lines at the edge are its braces, and C++ whose comments in Chinese (another
  // font, wider than two cells a character) stand between its lines.
  const std::vector<OcrLine> json{mono("{", 0, 0), mono("\"name\": \"tolvane\",", 2, 1), mono("\"ocr\": {", 2, 2),
                                  mono("\"threads\": 4,", 4, 3), mono("\"languages\": [\"zh\"]", 4, 4), mono("},", 2, 5),
                                  mono("}", 0, 6)};
  EXPECT_EQ(ocrCodeIndents(json), (std::vector<int>{0, 2, 2, 4, 4, 2, 0}));
  auto comment = [](const char* text, int indent, int row) {
    OcrLine line = mono(QString::fromUtf8(text), indent, row);
    line.box.right += 4 * 9;  // each Chinese character 1.67 cells, not 2
    return line;
  };
  const std::vector<OcrLine> cpp{comment("// 保存截图", 0, 0), mono("int save(const Shot& shot) {", 0, 1),
                                 comment("// 空图片不保存", 4, 2), mono("if (shot.empty()) {", 4, 3),
                                 mono("return -1;", 8, 4), comment("mark.apply(shot); // 先画", 8, 5),
                                 mono("}", 4, 6), mono("return store(shot);", 4, 7), mono("}", 0, 8)};
  EXPECT_EQ(ocrCodeIndents(cpp), (std::vector<int>{0, 0, 4, 4, 8, 8, 4, 4, 0}));
}

TEST(OcrCodeIndentation, InkLeftOfALineKeepsItUnindented) {
  // "- done" whose dash detection left out of the line's box: the box stands two cells in, but the
  // blank there is the dash. A one-pixel indent guide in front of an indented line is no ink.
  const std::vector<OcrLine> block{mono("$ tolvane --help", 0, 0), mono("Usage: tolvane [options]", 0, 1),
                                   mono("done, 3 pictures", 2, 2), mono("return False", 4, 3),
                                   mono("run --all --fast", 0, 4)};
  QImage picture(400, 120, QImage::Format_RGB888);
  picture.fill(Qt::white);
  for (int x = 101; x < 108; ++x) picture.setPixel(x, 48, qRgb(20, 20, 20));  // "-" across the row's middle
  for (int y = 60; y < 76; ++y) picture.setPixel(118, y, qRgb(150, 150, 150));  // a guide at cell 2
  EXPECT_EQ(ocrCodeIndents(block), (std::vector<int>{0, 0, 2, 4, 0}));
  EXPECT_EQ(ocrCodeIndents(block, &picture), (std::vector<int>{0, 0, 0, 4, 0}));
}

TEST(OcrCodeIndentation, ProportionalAndChineseTextIsNotIndented) {
  // Widths that no one character width fits, and Chinese lines, which are fixed-width but not code.
  const std::vector<OcrLine> prose{
      OcrLine{"Illuminating willow", 1, 0, {100, 0, 230, 16}, {}}, OcrLine{"MMMM WWWW", 1, 0, {130, 20, 290, 36}, {}},
      OcrLine{"iii lll", 1, 0, {160, 40, 185, 56}, {}}, OcrLine{"A longer line of ordinary text", 1, 0, {100, 60, 330, 76}, {}}};
  EXPECT_EQ(ocrCodeIndents(prose), (std::vector<int>(4, 0)));
  const std::vector<OcrLine> chinese{mono(QString::fromUtf8("第一行文字"), 0, 0), mono(QString::fromUtf8("缩进的第二行文字"), 2, 1),
                                     mono(QString::fromUtf8("第三行"), 4, 2)};
  EXPECT_EQ(ocrCodeIndents(chinese), (std::vector<int>(3, 0)));
  EXPECT_TRUE(ocrCodeIndents({}).empty());
}

}  // namespace
}  // namespace app
