#pragma once

#include <QString>

#include <array>
#include <vector>

namespace app {

// Where a segment may end: just after a sentence end (5), a line break (4) or a clause mark (2),
// never inside quotes, brackets, a link or a braced placeholder.
struct TranslationSegmentCuts {
  // Ascending offsets, one list per strength: [0] sentence, [1] line, [2] clause.
  std::array<std::vector<qsizetype>, 3> byStrength;
  // Per offset 0 ... length: true where a cut would fall inside quotes, brackets, a link or a placeholder.
  std::vector<bool> guarded;

  static TranslationSegmentCuts find(const QString& text);
};

}  // namespace app
