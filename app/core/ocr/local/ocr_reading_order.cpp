#include "app/core/ocr/local/ocr_reading_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <QStringList>

#include "app/core/ocr/local/ocr_code_indentation.h"

namespace app {

namespace {

// A gutter between panes is at least this many line heights wide (and 8 px).
constexpr double kMinGutter = 1.0;
// Lines share a row when their centres differ by at most this fraction of the smaller height.
constexpr double kSharedRowCentre = 0.25;
// Two sides whose lines share rows this often are one table (cells, labels beside values); a
// sidebar and a page of close line pitches drift in and out of step, and share fewer.
constexpr double kSharedRowShare = 0.6;
// Two sides are panes only when this share of the smaller side's lines stands beside a line of the
// other side; a chat's bubbles on the two sides take turns and stand beside nothing.
constexpr double kBesideShare = 0.5;
// A line this many heights long is running text (some 40 Latin or 15 Chinese characters); a table's
// cells and a settings page's labels are shorter. Prose beside other lines is a column even on their rows.
constexpr double kProseLine = 15;
// A side is prose when this share of its lines facing the gutter, and at least kProseLines of them, are long.
constexpr double kProseShare = 2.0 / 3;
constexpr std::size_t kProseLines = 3;
// A line is in line with a column when its left or right edge is within this many pixels, or line
// heights, of a column line's.
constexpr double kColumnSlack = 8;
constexpr double kColumnSlackHeights = 0.6;
// A line is near a pane when at most this many of its heights above or below one of its lines.
constexpr double kNearHeights = 3;

double height(const OcrBox& b) { return std::max(b.bottom - b.top, 1e-6); }
double centre(const OcrBox& b) { return (b.top + b.bottom) / 2; }
double yOverlap(const OcrBox& a, const OcrBox& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }

using Members = std::vector<std::size_t>;

struct Gap {
  double from, to;
};

// Gaps in the union of [low, high) intervals, narrowest allowed `minWidth`, in ascending order.
template <class Low, class High>
std::vector<Gap> gapsOf(const std::vector<OcrLine>& lines, Members members, double minWidth, Low low, High high) {
  std::sort(members.begin(), members.end(),
            [&](std::size_t a, std::size_t b) { return low(lines[a].box) < low(lines[b].box); });
  std::vector<Gap> gaps;
  double reach = high(lines[members.front()].box);
  for (const std::size_t i : members) {
    const OcrBox& box = lines[i].box;
    if (low(box) - reach >= minWidth) gaps.push_back({reach, low(box)});
    reach = std::max(reach, high(box));
  }
  return gaps;
}

double medianHeight(const std::vector<OcrLine>& lines, const Members& members) {
  std::vector<double> heights;
  for (const std::size_t i : members) heights.push_back(height(lines[i].box));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The lines of one side that face the gutter: none of the side's lines stands between them and it
// on their rows (a table's first column faces it, the sidebar beside that table does not; a
// description stacked under its label hides nothing).
Members facing(const std::vector<OcrLine>& lines, const Members& side, bool leftSide) {
  Members result;
  for (const std::size_t i : side) {
    const OcrBox& box = lines[i].box;
    const bool hidden = std::any_of(side.begin(), side.end(), [&](std::size_t j) {
      const OcrBox& other = lines[j].box;
      const double slack = 0.5 * std::min(height(box), height(other));
      return j != i && yOverlap(box, other) > slack &&
             (leftSide ? other.left >= box.right - slack : other.right <= box.left + slack);
    });
    if (!hidden) result.push_back(i);
  }
  return result;
}

// Lines of running text run up to the gutter: most of them are long. A table's first column or a
// column of labels is short, and so are a sender's names before their subjects.
bool isProse(const std::vector<OcrLine>& lines, const Members& facingLines) {
  const auto longLines = std::count_if(facingLines.begin(), facingLines.end(), [&](std::size_t i) {
    const OcrBox& box = lines[i].box;
    return box.right - box.left >= kProseLine * height(box);
  });
  return facingLines.size() >= kProseLines &&
         static_cast<double>(longLines) >= kProseShare * static_cast<double>(facingLines.size());
}

// The two sides of a gutter are panes when the lines facing it stand beside each other and either do
// not share rows (a sidebar beside a page) or run as prose on the left (two columns of text, whose
// lines may fall on the same rows). Short rows that line up are a table or labels beside values;
// sides whose lines never stand beside each other take turns, as a chat's bubbles do.
bool arePanes(const std::vector<OcrLine>& lines, const Members& leftSide, const Members& rightSide) {
  const Members left = facing(lines, leftSide, true), right = facing(lines, rightSide, false);
  const Members& fewer = left.size() <= right.size() ? left : right;
  const Members& more = &fewer == &left ? right : left;
  std::size_t shared = 0, beside = 0;
  for (const std::size_t i : fewer) {
    const OcrBox& box = lines[i].box;
    bool sharesRow = false, touches = false;
    for (const std::size_t j : more) {
      const OcrBox& other = lines[j].box;
      if (yOverlap(box, other) <= 0) continue;
      touches = true;
      sharesRow = sharesRow ||
                  std::abs(centre(box) - centre(other)) <= kSharedRowCentre * std::min(height(box), height(other));
    }
    shared += sharesRow;
    beside += touches;
  }
  const double count = static_cast<double>(fewer.size());
  return beside >= kBesideShare * count && (shared < kSharedRowShare * count || isProse(lines, left));
}

struct Reading {
  std::vector<Members> blocks;
  bool panes = false;  // false: one block, the region's lines in row order
};

Reading read(const std::vector<OcrLine>& lines, Members members);

Reading rowOrder(const std::vector<OcrLine>& lines, Members members) {
  sortInReadingOrder(members, [&](std::size_t i) -> const OcrBox& { return lines[i].box; });
  return {{std::move(members)}, false};
}

struct PaneSplit {
  Gap gutter;
  Members left, right;
};

// The leftmost gutter through the whole region with panes on its two sides.
std::optional<PaneSplit> paneSplit(const std::vector<OcrLine>& lines, const Members& members, double lineHeight) {
  const auto gaps = gapsOf(lines, members, std::max(8.0, kMinGutter * lineHeight),
                           [](const OcrBox& b) { return b.left; }, [](const OcrBox& b) { return b.right; });
  for (const Gap& gap : gaps) {
    PaneSplit split{gap, {}, {}};
    for (const std::size_t i : members) (lines[i].box.right <= gap.from ? split.left : split.right).push_back(i);
    if (arePanes(lines, split.left, split.right)) return split;
  }
  return std::nullopt;
}

// The region's lines in bands between empty horizontal strips, top to bottom.
std::vector<Members> horizontalBands(const std::vector<OcrLine>& lines, Members members) {
  std::sort(members.begin(), members.end(),
            [&](std::size_t a, std::size_t b) { return lines[a].box.top < lines[b].box.top; });
  std::vector<Members> bands;
  double reach = -std::numeric_limits<double>::infinity();
  for (const std::size_t i : members) {
    if (bands.empty() || lines[i].box.top >= reach) bands.emplace_back();
    bands.back().push_back(i);
    reach = std::max(reach, lines[i].box.bottom);
  }
  return bands;
}

bool isOneRow(const std::vector<OcrLine>& lines, const Members& band) {
  double low = std::numeric_limits<double>::infinity(), high = -low, lowest = low;
  for (const std::size_t i : band) {
    low = std::min(low, centre(lines[i].box));
    high = std::max(high, centre(lines[i].box));
    lowest = std::min(lowest, height(lines[i].box));
  }
  return high - low <= 0.5 * lowest;
}

// A band of one row across the top or bottom of two panes belongs to neither (a title bar, a toolbar,
// a status bar) unless one of its lines is of the pane it stands over: near that pane's lines and in
// line with one of their columns (a sidebar's first item, the page's heading, a table's header, a
// closing brace). A centred title lines up with nothing, a status bar stands far below the panes.
bool spansThePanes(const std::vector<OcrLine>& lines, const Members& band, const PaneSplit& split) {
  if (!isOneRow(lines, band)) return false;
  const auto inBand = [&band](std::size_t j) { return std::find(band.begin(), band.end(), j) != band.end(); };
  return std::none_of(band.begin(), band.end(), [&](std::size_t i) {
    const OcrBox& box = lines[i].box;
    const Members& side = box.right <= split.gutter.from ? split.left : split.right;
    const double slack = std::max(kColumnSlack, kColumnSlackHeights * height(box));
    bool near = false, inLine = false;
    for (const std::size_t j : side) {
      if (inBand(j)) continue;
      const OcrBox& other = lines[j].box;
      near = near || std::max(other.top - box.bottom, box.top - other.bottom) <= kNearHeights * height(box);
      inLine = inLine || std::abs(other.left - box.left) <= slack || std::abs(other.right - box.right) <= slack;
    }
    return near && inLine;
  });
}

// Panes, left one first; rows across the top and bottom of both of them that span the panes are read
// before and after them.
Reading readPanes(const std::vector<OcrLine>& lines, const Members& members, const PaneSplit& split) {
  const auto bands = horizontalBands(lines, members);
  std::size_t top = 0, bottom = 0;
  while (top + 1 < bands.size() && spansThePanes(lines, bands[top], split)) ++top;
  while (top + bottom + 1 < bands.size() && spansThePanes(lines, bands[bands.size() - 1 - bottom], split)) ++bottom;
  Reading reading;
  reading.panes = true;
  if (top == 0 && bottom == 0) {
    reading = read(lines, split.left);
    for (auto& block : read(lines, split.right).blocks) reading.blocks.push_back(std::move(block));
    reading.panes = true;
    return reading;
  }
  for (std::size_t k = 0; k < top; ++k) reading.blocks.push_back(std::move(rowOrder(lines, bands[k]).blocks.front()));
  Members rest;
  for (std::size_t k = top; k < bands.size() - bottom; ++k) rest.insert(rest.end(), bands[k].begin(), bands[k].end());
  for (auto& block : read(lines, std::move(rest)).blocks) reading.blocks.push_back(std::move(block));
  for (std::size_t k = bands.size() - bottom; k < bands.size(); ++k)
    reading.blocks.push_back(std::move(rowOrder(lines, bands[k]).blocks.front()));
  return reading;
}

// Cut at the widest empty band across the whole region, so that panes below a menu bar or above a
// status bar stand alone; nothing when neither part holds panes (the region is then read by rows).
std::optional<Reading> readBands(const std::vector<OcrLine>& lines, const Members& members) {
  const auto gaps = gapsOf(lines, members, 1e-6, [](const OcrBox& b) { return b.top; },
                           [](const OcrBox& b) { return b.bottom; });
  if (gaps.empty()) return std::nullopt;
  const Gap widest = *std::max_element(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
    return a.to - a.from < b.to - b.from;
  });
  Members upper, lower;
  for (const std::size_t i : members) (lines[i].box.bottom <= widest.from ? upper : lower).push_back(i);
  Reading reading = read(lines, std::move(upper));
  Reading below = read(lines, std::move(lower));
  if (!reading.panes && !below.panes) return std::nullopt;
  for (auto& block : below.blocks) reading.blocks.push_back(std::move(block));
  reading.panes = true;
  return reading;
}

Reading read(const std::vector<OcrLine>& lines, Members members) {
  if (members.size() <= 1) return {{std::move(members)}, false};
  if (const auto split = paneSplit(lines, members, medianHeight(lines, members))) return readPanes(lines, members, *split);
  if (auto bands = readBands(lines, members)) return std::move(*bands);
  return rowOrder(lines, std::move(members));
}

}  // namespace

std::vector<std::vector<OcrLine>> ocrReadingBlocks(std::vector<OcrLine> lines) {
  std::vector<std::vector<OcrLine>> result;
  if (lines.empty()) return result;
  Members all(lines.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (const auto& members : read(lines, std::move(all)).blocks) {
    std::vector<OcrLine> block;
    for (const std::size_t i : members) block.push_back(std::move(lines[i]));
    result.push_back(std::move(block));
  }
  return result;
}

QString joinOcrBlocks(const std::vector<std::vector<OcrLine>>& blocks, const QImage* source) {
  QStringList texts;
  for (auto block : blocks) {
    const auto indents = ocrCodeIndents(block, source);
    for (std::size_t i = 0; i < block.size(); ++i) {
      // Blanks the model reads at a line's start stand for ink it cannot place (a dash of "- "), not
      // for indentation, which comes from where the line stands.
      QString& text = block[i].text;
      qsizetype start = 0;
      while (start + 1 < text.size() && text[start] == QLatin1Char(' ')) ++start;
      text = QString(std::max(indents[i], 0), QLatin1Char(' ')) + text.mid(start);
    }
    texts.append(joinOcrLines(block));
  }
  return texts.join(QLatin1Char('\n'));
}

}  // namespace app
