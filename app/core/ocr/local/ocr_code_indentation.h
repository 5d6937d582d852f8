#pragma once

#include <vector>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

// Leading spaces of each line of a block in row order (0 everywhere unless the block is set in a
// monospace font): the line's left edge against the block's, in character widths. The character
// width is fitted to the lines' widths and lengths; a line number before a row's code is skipped.
std::vector<int> ocrCodeIndents(const std::vector<OcrLine>& block);

}  // namespace app
