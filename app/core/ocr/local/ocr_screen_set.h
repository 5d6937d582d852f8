#pragma once

// Rendered screens with exact truth for reading-order checks: tables, settings rows with toggles
// and values, sidebars beside panes, chats, lists, cards and code; Chinese, English and mixed;
// light and dark.
#include <vector>

#include <QImage>
#include <QStringList>

namespace app::testing {

struct OcrScreen {
  QString name;
  QImage image;
  QStringList truth;  // the lines in reading order; cells of a row joined by a blank, code indented
};

std::vector<OcrScreen> ocrScreenSet();
// Whole windows: a title bar over a sidebar and a page, with and without a status bar.
std::vector<OcrScreen> ocrWindowSet();
// Code, JSON and terminals in two monospace fonts and sizes; the truth keeps each line's leading spaces.
std::vector<OcrScreen> ocrCodeSet();

// Character error of `read` against the truth, over the truth's length: in reading order, and
// order-free (both sides' characters as bags, white space aside).
struct OcrCharacterErrors {
  qsizetype inOrder = 0;
  qsizetype orderFree = 0;
  qsizetype characters = 0;
};
OcrCharacterErrors ocrCharacterErrors(const QString& read, const QStringList& truth);

}  // namespace app::testing
