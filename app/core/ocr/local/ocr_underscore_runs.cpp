#include "app/core/ocr/local/ocr_underscore_runs.h"

#include <algorithm>
#include <cmath>

namespace app {

OcrDecoded withUnderscoreRuns(OcrDecoded decoded) {
  const auto& characters = decoded.characters;
  if (characters.size() < 3 || !decoded.text.contains(QLatin1Char('_'))) return decoded;
  const auto centre = [&](std::size_t i) { return (characters[i].firstStep + characters[i].lastStep) / 2.0; };
  std::vector<double> advances;
  for (std::size_t i = 1; i < characters.size(); ++i) advances.push_back(centre(i) - centre(i - 1));
  std::nth_element(advances.begin(), advances.begin() + advances.size() / 2, advances.end());
  const double advance = advances[advances.size() / 2];
  if (advance <= 0) return decoded;

  OcrDecoded out{{}, decoded.confidence, {}, decoded.steps};
  qsizetype at = 0;
  for (const auto& c : characters) {
    const QString text = decoded.text.mid(at, c.length);
    at += c.length;
    const int run = c.lastStep - c.firstStep + 1;
    const int count = text == QLatin1String("_") ? std::max(1, static_cast<int>(std::floor(run / advance))) : 1;
    for (int k = 0; k < count; ++k) {
      // The run shared out evenly, so that later steps see each underscore where it stands.
      const int first = c.firstStep + run * k / count, last = c.firstStep + run * (k + 1) / count - 1;
      out.text += text;
      out.characters.push_back({c.length, first, std::max(first, last)});
    }
  }
  return out;
}

}  // namespace app
