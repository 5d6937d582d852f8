#pragma once

#include <vector>

#include <QImage>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

// The lines of a screen in reading order, cut into blocks (a sidebar, a page, a status bar). A
// region is split into panes, left before right, only where a vertical gutter runs through all of
// it and the lines on its two sides stand beside each other without sharing rows, or with long lines
// of prose on the left; sides whose short rows line up (a table, labels beside values) or whose
// lines take turns (a chat's bubbles) are read by rows. Rows across the top or bottom of the panes
// that are of neither (a title bar, a toolbar, a status bar) are read before and after them.
// Otherwise the region is cut at its widest empty band, to find panes below a menu bar or above a
// status bar. A region without panes is one block in row order, each row left to right.
std::vector<std::vector<OcrLine>> ocrReadingBlocks(std::vector<OcrLine> lines);

// Each block joined with joinOcrLines, its code indented (ocrCodeIndents, on the `source` picture
// when given), blocks separated by "\n".
QString joinOcrBlocks(const std::vector<std::vector<OcrLine>>& blocks, const QImage* source = nullptr);

}  // namespace app
