#include "app/core/ocr/local/ocr_reading_order.h"

#include <algorithm>
#include <cmath>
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

// The leftmost gutter through the whole region with panes on its two sides: the left pane is read
// first, then the right one.
std::optional<Reading> readPanes(const std::vector<OcrLine>& lines, const Members& members, double lineHeight) {
  const auto gaps = gapsOf(lines, members, std::max(8.0, kMinGutter * lineHeight),
                           [](const OcrBox& b) { return b.left; }, [](const OcrBox& b) { return b.right; });
  for (const Gap& gap : gaps) {
    Members left, right;
    for (const std::size_t i : members) (lines[i].box.right <= gap.from ? left : right).push_back(i);
    if (!arePanes(lines, left, right)) continue;
    Reading reading = read(lines, std::move(left));
    Reading rest = read(lines, std::move(right));
    for (auto& block : rest.blocks) reading.blocks.push_back(std::move(block));
    reading.panes = true;
    return reading;
  }
  return std::nullopt;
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
  if (auto panes = readPanes(lines, members, medianHeight(lines, members))) return std::move(*panes);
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

QString joinOcrBlocks(const std::vector<std::vector<OcrLine>>& blocks) {
  QStringList texts;
  for (auto block : blocks) {
    const auto indents = ocrCodeIndents(block);
    for (std::size_t i = 0; i < block.size(); ++i)
      if (indents[i] > 0) block[i].text = QString(indents[i], QLatin1Char(' ')) + block[i].text;
    texts.append(joinOcrLines(block));
  }
  return texts.join(QLatin1Char('\n'));
}

}  // namespace app
