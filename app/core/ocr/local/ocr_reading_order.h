#pragma once

#include <vector>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

// Groups the lines of a whole screen into blocks (a sidebar, a list, a pane's paragraph) and gives
// the blocks in reading order, each block's lines in row order. Lines are linked into one block
// when they stack closely in one column or sit close on one row; side-by-side blocks whose rows
// line up (line numbers beside code, labels beside values) are one block read row by row. Blocks
// are ordered above-before-below where they share columns and left-before-right where they share
// rows, the topmost ready block first. Single-column text is one block in the plain row order.
std::vector<std::vector<OcrLine>> ocrReadingBlocks(std::vector<OcrLine> lines);

// Each block joined with joinOcrLines, blocks separated by "\n".
QString joinOcrBlocks(const std::vector<std::vector<OcrLine>>& blocks);

}  // namespace app
