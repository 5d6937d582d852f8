#include "app/core/ocr/local/ocr_reading_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include <QStringList>

namespace app {

namespace {

// Stacked lines of one column: the gap to the line below at most this many line heights.
constexpr double kStackGap = 1.2;
// ... and its left edge within this many line heights of the line above (code indentation).
constexpr double kStackIndent = 4.0;
// Lines on one row: the gap between them at most this many line heights.
constexpr double kRowGap = 2.0;
// Blocks side by side whose rows line up: the gap between them at most this many line heights.
constexpr double kTableGap = 4.0;
// Rows line up when their centres differ by at most this fraction of the smaller height.
constexpr double kAlignedCentre = 0.3;
// Blocks side by side are one table when this share of the smaller block's lines line up.
constexpr double kAlignedShare = 0.75;

double height(const OcrBox& b) { return std::max(b.bottom - b.top, 1e-6); }
double centre(const OcrBox& b) { return (b.top + b.bottom) / 2; }
double rowTolerance(const OcrBox& a, const OcrBox& b) {
  return std::max(6.0, 0.5 * std::min(height(a), height(b)));
}
double xOverlap(const OcrBox& a, const OcrBox& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
double yOverlap(const OcrBox& a, const OcrBox& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }
bool sameRow(const OcrBox& a, const OcrBox& b) { return std::abs(centre(a) - centre(b)) <= rowTolerance(a, b); }

struct Links {
  std::vector<std::size_t> parent;
  explicit Links(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t{0}); }
  std::size_t root(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) { parent[root(a)] = root(b); }
};

// b lies below a in a's column, close enough to continue it; gives the gap, or none.
std::optional<double> stackGap(const OcrBox& a, const OcrBox& b) {
  if (centre(b) - centre(a) <= rowTolerance(a, b)) return std::nullopt;
  const double minHeight = std::min(height(a), height(b));
  const double gap = b.top - a.bottom;
  if (gap > kStackGap * minHeight) return std::nullopt;
  // One column: left edges within a few indentation steps, or centred, or right-aligned alike; a
  // menu bar over a file tree and an editor continues neither.
  const bool aligned = std::abs(a.left - b.left) <= kStackIndent * minHeight ||
                       std::abs((a.left + a.right) - (b.left + b.right)) / 2 <= minHeight ||
                       std::abs(a.right - b.right) <= minHeight;
  if (!aligned || (xOverlap(a, b) <= 0 && std::abs(a.left - b.left) > minHeight)) return std::nullopt;
  return gap;
}

// For each line the nearest line that continues its column below (or above): stacking links only
// mutual neighbours, so a heading over two columns does not chain them into one block.
std::vector<std::optional<std::size_t>> nearestStacked(const std::vector<OcrLine>& lines, bool below) {
  std::vector<std::optional<std::size_t>> nearest(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (i == j) continue;
      const auto gap = below ? stackGap(lines[i].box, lines[j].box) : stackGap(lines[j].box, lines[i].box);
      if (gap && *gap < best) {
        best = *gap;
        nearest[i] = j;
      }
    }
  }
  return nearest;
}

struct Block {
  std::vector<std::size_t> members;
  OcrBox bounds;
};

OcrBox boundsOf(const std::vector<OcrLine>& lines, const std::vector<std::size_t>& members) {
  OcrBox b = lines[members.front()].box;
  for (const std::size_t i : members) {
    const auto& m = lines[i].box;
    b = {std::min(b.left, m.left), std::min(b.top, m.top), std::max(b.right, m.right), std::max(b.bottom, m.bottom)};
  }
  return b;
}

double medianHeight(const std::vector<OcrLine>& lines, const std::vector<std::size_t>& members) {
  std::vector<double> heights;
  for (const std::size_t i : members) heights.push_back(height(lines[i].box));
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

bool singleRow(const std::vector<OcrLine>& lines, const Block& block) {
  const auto& first = lines[block.members.front()].box;
  return std::all_of(block.members.begin(), block.members.end(),
                     [&](std::size_t i) { return sameRow(first, lines[i].box); });
}

// Side-by-side blocks whose rows line up are one table, read row by row.
bool formOneTable(const std::vector<OcrLine>& lines, const Block& a, const Block& b) {
  if (xOverlap(a.bounds, b.bounds) > 0 || yOverlap(a.bounds, b.bounds) <= 0) return false;
  const double lineHeight = std::min(medianHeight(lines, a.members), medianHeight(lines, b.members));
  const double gap = std::max(b.bounds.left - a.bounds.right, a.bounds.left - b.bounds.right);
  if (gap > kTableGap * lineHeight && !(singleRow(lines, a) && singleRow(lines, b))) return false;
  const Block& fewer = a.members.size() <= b.members.size() ? a : b;
  const Block& more = &fewer == &a ? b : a;
  std::size_t aligned = 0;
  for (const std::size_t i : fewer.members) {
    const auto& box = lines[i].box;
    aligned += std::any_of(more.members.begin(), more.members.end(), [&](std::size_t j) {
      const auto& other = lines[j].box;
      return std::abs(centre(box) - centre(other)) <= kAlignedCentre * std::min(height(box), height(other));
    });
  }
  return aligned >= kAlignedShare * fewer.members.size();
}

std::vector<Block> groupIntoBlocks(const std::vector<OcrLine>& lines) {
  const std::size_t n = lines.size();
  Links links(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const auto &a = lines[i].box, &b = lines[j].box;
      const double gap = std::max(b.left - a.right, a.left - b.right);
      if (sameRow(a, b) && gap <= kRowGap * std::min(height(a), height(b))) links.join(i, j);
    }
  const auto below = nearestStacked(lines, true);
  const auto above = nearestStacked(lines, false);
  for (std::size_t i = 0; i < n; ++i)
    if (below[i] && above[*below[i]] == i) links.join(i, *below[i]);

  std::vector<Block> blocks;
  std::vector<std::size_t> blockOf(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = links.root(i);
    if (blockOf[r] == n) {
      blockOf[r] = blocks.size();
      blocks.emplace_back();
    }
    blocks[blockOf[r]].members.push_back(i);
  }
  for (auto& block : blocks) block.bounds = boundsOf(lines, block.members);

  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < blocks.size() && !merged; ++a)
      for (std::size_t b = a + 1; b < blocks.size() && !merged; ++b) {
        if (!formOneTable(lines, blocks[a], blocks[b])) continue;
        auto& into = blocks[a].members;
        into.insert(into.end(), blocks[b].members.begin(), blocks[b].members.end());
        std::sort(into.begin(), into.end());  // the input's order, which the row sort depends on
        blocks[a].bounds = boundsOf(lines, into);
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
      }
  }
  return blocks;
}

// a must be read before b: a is above b in a shared column, or left of b on shared rows.
bool readBefore(const std::vector<OcrLine>& lines, const Block& a, const Block& b) {
  const double tolerance = 0.5 * std::min(medianHeight(lines, a.members), medianHeight(lines, b.members));
  if (xOverlap(a.bounds, b.bounds) > 0 && a.bounds.bottom <= b.bounds.top + tolerance) return true;
  return yOverlap(a.bounds, b.bounds) > 0 && a.bounds.right <= b.bounds.left + tolerance;
}

// Kahn's order over readBefore, the topmost (then leftmost) ready block first; a cycle is broken
// at the topmost remaining block.
std::vector<std::size_t> blockOrder(const std::vector<OcrLine>& lines, const std::vector<Block>& blocks) {
  const std::size_t n = blocks.size();
  std::vector<std::vector<std::size_t>> after(n);
  std::vector<std::size_t> pending(n, 0);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      if (a != b && readBefore(lines, blocks[a], blocks[b])) {
        after[a].push_back(b);
        ++pending[b];
      }
  const auto earlier = [&](std::size_t a, std::size_t b) {
    const auto &x = blocks[a].bounds, &y = blocks[b].bounds;
    return x.top != y.top ? x.top < y.top : x.left < y.left;
  };
  std::vector<bool> done(n, false);
  std::vector<std::size_t> order;
  while (order.size() < n) {
    std::optional<std::size_t> next, fallback;
    for (std::size_t i = 0; i < n; ++i) {
      if (done[i]) continue;
      if (!fallback || earlier(i, *fallback)) fallback = i;
      if (pending[i] == 0 && (!next || earlier(i, *next))) next = i;
    }
    const std::size_t chosen = next.value_or(*fallback);
    done[chosen] = true;
    order.push_back(chosen);
    for (const std::size_t b : after[chosen])
      if (pending[b] > 0) --pending[b];
  }
  return order;
}

}  // namespace

std::vector<std::vector<OcrLine>> ocrReadingBlocks(std::vector<OcrLine> lines) {
  std::vector<std::vector<OcrLine>> result;
  if (lines.empty()) return result;
  const auto blocks = groupIntoBlocks(lines);
  for (const std::size_t b : blockOrder(lines, blocks)) {
    std::vector<OcrLine> block;
    for (const std::size_t i : blocks[b].members) block.push_back(std::move(lines[i]));
    sortInReadingOrder(block, [](const OcrLine& line) -> const OcrBox& { return line.box; });
    result.push_back(std::move(block));
  }
  return result;
}

QString joinOcrBlocks(const std::vector<std::vector<OcrLine>>& blocks) {
  QStringList texts;
  for (const auto& block : blocks) texts.append(joinOcrLines(block));
  return texts.join(QLatin1Char('\n'));
}

}  // namespace app
