#include "app/core/ocr/local/ocr_code_indentation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace app {

namespace {

// A monospace block has at least this many lines of code whose lengths differ by this many cells.
constexpr std::size_t kMinCodeLines = 3;
constexpr int kMinLengthSpread = 4;
// ... whose widths fit cells x width + padding to within this share of a cell (root mean square:
// glyphs start and end at different places in their cells),
constexpr double kFitTolerance = 0.4;
// ... where a line off the fit by more than this many cells (a misread or merged blank) is left out.
constexpr double kOutlier = 1.5;
// Indentation comes in steps of four, three or two cells: offsets within this share of a step of
// one of them are snapped to it, which absorbs where the first glyph's ink starts in its cell.
constexpr int kIndentSteps[] = {4, 3, 2};
constexpr double kStepTolerance = 0.3;
constexpr double kMinInlierShare = 0.75;
// Code is mostly ASCII; a Chinese paragraph is monospace too, but is not indented code.
constexpr double kMinAsciiShare = 0.8;

bool isNumber(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Terminal cells: East Asian characters take two.
int cellsOf(const QString& text) {
  int cells = 0;
  for (const QChar c : text) cells += c.unicode() >= 0x2E80 ? 2 : 1;
  return cells;
}

bool mostlyAscii(const QString& text) {
  const auto ascii = std::count_if(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  return ascii >= kMinAsciiShare * text.size();
}

struct Fit {
  double cell = 0, padding = 0;
};

// Least squares of width on cells over `use`.
std::optional<Fit> fitCells(const std::vector<double>& cells, const std::vector<double>& widths,
                            const std::vector<bool>& use) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!use[i]) continue;
    n += 1;
    sx += cells[i];
    sy += widths[i];
    sxx += cells[i] * cells[i];
    sxy += cells[i] * widths[i];
  }
  const double spread = n * sxx - sx * sx;
  if (n < kMinCodeLines || spread <= 0) return std::nullopt;
  const double cell = (n * sxy - sx * sy) / spread;
  if (cell <= 0) return std::nullopt;
  return Fit{cell, (sy - cell * sx) / n};
}

}  // namespace

std::vector<int> ocrCodeIndents(const std::vector<OcrLine>& block) {
  std::vector<int> indents(block.size(), 0);
  // Each row's code: its first line, or the one after a line number.
  std::vector<std::size_t> code;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const bool rowStart = i == 0 || onNewOcrRow(block[i - 1], block[i]);
    if (rowStart)
      code.push_back(i);
    else if (!code.empty() && code.back() == i - 1 && isNumber(block[i - 1].text))
      code.back() = i;
  }
  std::vector<double> cells, widths;
  for (const std::size_t i : code) {
    cells.push_back(cellsOf(block[i].text));
    widths.push_back(block[i].box.right - block[i].box.left);
  }
  std::vector<bool> use(code.size());
  int shortest = 1 << 30, longest = 0;
  for (std::size_t k = 0; k < code.size(); ++k) {
    use[k] = cells[k] >= 2 && mostlyAscii(block[code[k]].text) && !isNumber(block[code[k]].text);
    if (!use[k]) continue;
    shortest = std::min(shortest, static_cast<int>(cells[k]));
    longest = std::max(longest, static_cast<int>(cells[k]));
  }
  if (longest - shortest < kMinLengthSpread) return indents;
  auto fit = fitCells(cells, widths, use);
  if (!fit) return indents;
  std::size_t candidates = 0, inliers = 0;
  double squares = 0;
  for (std::size_t k = 0; k < code.size(); ++k) {
    if (!use[k]) continue;
    ++candidates;
    const double off = widths[k] - (fit->cell * cells[k] + fit->padding);
    use[k] = std::abs(off) <= kOutlier * fit->cell;
  }
  fit = fitCells(cells, widths, use);
  if (!fit) return indents;
  for (std::size_t k = 0; k < code.size(); ++k) {
    if (!use[k]) continue;
    ++inliers;
    const double off = widths[k] - (fit->cell * cells[k] + fit->padding);
    squares += off * off;
  }
  if (inliers < kMinInlierShare * candidates || std::sqrt(squares / inliers) > kFitTolerance * fit->cell)
    return indents;
  // Lines too short for the fit ("}") are indented too; the rest that miss it (a heading) are not code,
  // and neither are line numbers on rows of their own (blank code lines).
  std::vector<std::size_t> indented;
  for (std::size_t k = 0; k < code.size(); ++k)
    if ((use[k] || cells[k] < 2) && !isNumber(block[code[k]].text)) indented.push_back(code[k]);
  // The block's edge from the fitted lines alone: a short line's box reaches further out.
  double base = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < code.size(); ++k)
    if (use[k]) base = std::min(base, block[code[k]].box.left);
  std::vector<double> offsets;
  for (const std::size_t i : indented) offsets.push_back(std::max(0.0, (block[i].box.left - base) / fit->cell));
  int step = 1;
  for (const int candidate : kIndentSteps)
    if (std::all_of(offsets.begin(), offsets.end(), [&](double offset) {
          return std::abs(offset / candidate - std::round(offset / candidate)) <= kStepTolerance;
        })) {
      step = candidate;
      break;
    }
  for (std::size_t k = 0; k < indented.size(); ++k)
    indents[indented[k]] = step * static_cast<int>(std::lround(offsets[k] / step));
  return indents;
}

}  // namespace app
