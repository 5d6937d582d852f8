#include "app/core/ocr/local/ocr_code_indentation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace app {

namespace {

// A monospace run needs this many fitted lines, whose lengths differ by at least this many cells.
constexpr std::size_t kMinCodeLines = 3;
constexpr int kMinLengthSpread = 4;
// A line fits when its width is cells x cell width + padding to within this many cells (glyphs
// start and end at different places in their cells; a misread or a merged blank misses by more),
constexpr double kFitCells = 0.75;
// ... and the fitted lines' widths miss by at most this share of a cell (root mean square).
constexpr double kFitTolerance = 0.4;
// The padding of a fit is at most this share of a line's height.
constexpr double kMaxPadding = 0.75;
// Most of a block's candidate lines fit a monospace font: a file tree in a proportional one fits
// in places only.
constexpr double kMinFittedShare = 0.75;
// Pairs of lines this close in the block propose a cell width; the one most lines fit wins.
constexpr std::size_t kPairReach = 3;
// Indentation comes in steps of four, three or two cells: offsets within this share of a step of
// one of them are snapped to it, which absorbs where the first glyph's ink starts in its cell;
// offsets that fit none are no indentation.
constexpr int kIndentSteps[] = {4, 3, 2};
constexpr double kStepTolerance = 0.3;
// A short line or a comment this many cells left of the fitted lines is the run's left edge.
constexpr double kOuterLineCells = 1.5;

bool isNumber(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool isEastAsian(QChar c) { return c.unicode() >= 0x2E80; }

// Terminal cells: East Asian characters take two.
int cellsOf(const QString& text) {
  int cells = 0;
  for (const QChar c : text) cells += isEastAsian(c) ? 2 : 1;
  return cells;
}

// A row's code: its first line, or the one after its line number.
struct CodeLine {
  std::size_t index;
  double cells, width, height, left;
  bool number, candidate;
  bool fitted = false;
  // East Asian text (a comment in Chinese): its glyphs come from another font, whose width is not
  // two of the cells', so the line neither fits nor breaks a run of code.
  bool eastAsian = false;
};

std::vector<CodeLine> codeLines(const std::vector<OcrLine>& block) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (i == 0 || onNewOcrRow(block[i - 1], block[i]))
      rows.push_back(i);
    else if (rows.back() == i - 1 && isNumber(block[i - 1].text))
      rows.back() = i;
  }
  std::vector<CodeLine> code;
  for (const std::size_t i : rows) {
    const OcrLine& line = block[i];
    const bool number = isNumber(line.text);
    const double cells = cellsOf(line.text);
    const bool eastAsian = std::any_of(line.text.begin(), line.text.end(), isEastAsian);
    code.push_back({i, cells, line.box.right - line.box.left, line.box.bottom - line.box.top, line.box.left, number,
                    !number && cells >= 2 && !eastAsian, false, !number && eastAsian});
  }
  return code;
}

struct Fit {
  double cell = 0, padding = 0;
  double miss(const CodeLine& line) const { return line.width - (cell * line.cells + padding); }
};

// Least squares of width on cells over the fitted lines.
std::optional<Fit> leastSquares(const std::vector<CodeLine>& code) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& line : code) {
    if (!line.fitted) continue;
    n += 1;
    sx += line.cells;
    sy += line.width;
    sxx += line.cells * line.cells;
    sxy += line.cells * line.width;
  }
  const double spread = n * sxx - sx * sx;
  if (n < kMinCodeLines || spread <= 0) return std::nullopt;
  const double cell = (n * sxy - sx * sy) / spread;
  if (cell <= 0) return std::nullopt;
  return Fit{cell, (sy - cell * sx) / n};
}

// The cell width most candidates fit (proposed by nearby pairs, so that a paragraph in the block
// cannot pull it), refined over the lines that fit it; marks those lines fitted.
std::optional<Fit> monospaceFit(std::vector<CodeLine>& code) {
  std::vector<std::size_t> candidates;
  for (std::size_t k = 0; k < code.size(); ++k)
    if (code[k].candidate) candidates.push_back(k);
  std::optional<Fit> best;
  std::size_t bestCount = 0;
  for (std::size_t a = 0; a < candidates.size(); ++a)
    for (std::size_t b = a + 1; b < candidates.size() && b <= a + kPairReach; ++b) {
      const CodeLine &p = code[candidates[a]], &q = code[candidates[b]];
      if (std::abs(p.cells - q.cells) < kMinLengthSpread) continue;
      const double cell = (q.width - p.width) / (q.cells - p.cells);
      if (cell <= 0) continue;
      const Fit fit{cell, p.width - cell * p.cells};
      // A box reaches a little beyond its glyphs, never far, and is never much narrower.
      if (fit.padding < -kFitCells * cell || fit.padding > kMaxPadding * p.height) continue;
      const auto count = static_cast<std::size_t>(std::count_if(candidates.begin(), candidates.end(), [&](std::size_t k) {
        return std::abs(fit.miss(code[k])) <= kFitCells * cell;
      }));
      if (count > bestCount) {
        best = fit;
        bestCount = count;
      }
    }
  if (!best || bestCount < kMinFittedShare * candidates.size()) return std::nullopt;
  for (const std::size_t k : candidates) code[k].fitted = std::abs(best->miss(code[k])) <= kFitCells * best->cell;
  const auto fit = leastSquares(code);
  if (!fit) return std::nullopt;
  double squares = 0, shortest = std::numeric_limits<double>::infinity(), longest = 0;
  std::size_t fitted = 0;
  for (const auto& line : code) {
    if (!line.fitted) continue;
    squares += fit->miss(line) * fit->miss(line);
    shortest = std::min(shortest, line.cells);
    longest = std::max(longest, line.cells);
    ++fitted;
  }
  if (longest - shortest < kMinLengthSpread || std::sqrt(squares / fitted) > kFitTolerance * fit->cell)
    return std::nullopt;
  return fit;
}

// A stroke across the strip of the line's middle rows from `from` to just before the line's box:
// a run of ink in one row at least this share of a cell long. An editor's indent guides and the
// dots it may show for blanks are shorter.
constexpr double kStrokeCells = 0.3;
constexpr int kInkContrast = 64;

bool inkBefore(const QImage& source, const CodeLine& line, double from, double cell, const OcrBox& box) {
  const int x0 = std::max(0, static_cast<int>(std::ceil(from + kStrokeCells * cell)));
  const int x1 = std::min(source.width(), static_cast<int>(std::floor(line.left)));
  const int y0 = std::max(0, static_cast<int>(box.top + 0.25 * line.height));
  const int y1 = std::min(source.height(), static_cast<int>(box.bottom - 0.25 * line.height));
  if (x1 - x0 < 2 || y1 <= y0) return false;
  const auto lumaAt = [&source](int x, int y) {
    const QRgb c = source.pixel(x, y);
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
  };
  std::vector<int> lumas;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) lumas.push_back(lumaAt(x, y));
  std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
  const int background = lumas[lumas.size() / 2];
  const int stroke = std::max(2, static_cast<int>(std::ceil(kStrokeCells * cell)));
  for (int y = y0; y < y1; ++y) {
    int run = 0;
    for (int x = x0; x < x1; ++x) {
      run = std::abs(lumaAt(x, y) - background) >= kInkContrast ? run + 1 : 0;
      if (run >= stroke) return true;
    }
  }
  return false;
}

// Indents of one run of rows from the run's own left edge, which its fitted lines give (a short
// line's box reaches further out), unless short lines or comments stand a step further left, as a
// file's outermost braces may all be short; line numbers alone stay where they are.
void indentRun(const std::vector<CodeLine>& run, double cell, const std::vector<OcrLine>& block,
               const QImage* source, std::vector<int>& indents) {
  double base = std::numeric_limits<double>::infinity(), outer = base;
  std::size_t anchors = 0;
  for (const auto& line : run) {
    if (line.fitted) {
      base = std::min(base, line.left);
      ++anchors;
    } else if (!line.number) {
      outer = std::min(outer, line.left);
    }
  }
  if (anchors < 2) return;
  if (outer <= base - kOuterLineCells * cell) base = outer;
  std::vector<std::pair<std::size_t, double>> offsets;
  for (const auto& line : run)
    if (!line.number) offsets.emplace_back(line.index, std::max(0.0, (line.left - base) / cell));
  // Offsets in no step (right-aligned or centred text that happens to fit) are not indentation.
  const auto step = std::find_if(std::begin(kIndentSteps), std::end(kIndentSteps), [&](int candidate) {
    return std::all_of(offsets.begin(), offsets.end(), [&](const auto& offset) {
      return std::abs(offset.second / candidate - std::round(offset.second / candidate)) <= kStepTolerance;
    });
  });
  if (step == std::end(kIndentSteps)) return;
  for (const auto& [index, offset] : offsets) {
    indents[index] = *step * static_cast<int>(std::lround(offset / *step));
    const auto line = std::find_if(run.begin(), run.end(), [index = index](const CodeLine& l) { return l.index == index; });
    if (indents[index] > 0 && source && inkBefore(*source, *line, base, cell, block[index].box)) indents[index] = 0;
  }
}

}  // namespace

std::vector<int> ocrCodeIndents(const std::vector<OcrLine>& block, const QImage* source) {
  std::vector<int> indents(block.size(), 0);
  auto code = codeLines(block);
  const auto fit = monospaceFit(code);
  if (!fit) return indents;
  // Runs of rows in the monospace font: fitted lines, lines too short for the fit ("}"), comments in
  // East Asian text and line numbers alone (blank code lines); a line off the fit (a heading, a
  // paragraph) ends a run.
  std::vector<CodeLine> run;
  for (std::size_t k = 0; k <= code.size(); ++k) {
    if (k < code.size() && (code[k].fitted || code[k].cells < 2 || code[k].number || code[k].eastAsian)) {
      run.push_back(code[k]);
      continue;
    }
    indentRun(run, fit->cell, block, source, indents);
    run.clear();
  }
  return indents;
}

}  // namespace app
