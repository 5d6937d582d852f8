#pragma once

#include <vector>

#include <QImage>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

// Leading spaces of each line of a block in row order (0 everywhere unless the block is set in a
// monospace font): the line's left edge against the block's, in character widths. The character
// width is fitted to the lines' widths and lengths; a line number before a row's code is skipped.
// With the `source` picture, a line with ink between the run's edge and its own left (a "--" or a "- "
// that detection left out of the line) is not indented: the blank would stand for that ink.
std::vector<int> ocrCodeIndents(const std::vector<OcrLine>& block, const QImage* source = nullptr);

}  // namespace app
