#include "app/core/ocr/local/ocr_script_spaces.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

namespace {

// A blank at least this share of the ideographs' advance (an em): the side bearings of an
// ideograph and a Latin glyph set close add up to 0.05 to 0.21 em, a space between them adds
// another 0.22 em or more.
constexpr double kSpaceShare = 0.22;
// Ink: a pixel differing from the background by this share of the crop's strongest contrast.
constexpr double kInkShare = 0.3;

bool isWide(const QString& character) {
  if (character.isEmpty()) return false;
  const char32_t c = character.toUcs4().value(0);
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// For each column of the crop, whether any of its pixels is ink.
std::vector<bool> inkColumns(const QImage& crop) {
  const QImage gray = crop.convertToFormat(QImage::Format_Grayscale8);
  std::vector<int> values;
  values.reserve(static_cast<std::size_t>(gray.width()) * gray.height());
  for (int y = 0; y < gray.height(); ++y)
    values.insert(values.end(), gray.constScanLine(y), gray.constScanLine(y) + gray.width());
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const int background = *middle;  // text covers less than half of a line's box
  int contrast = 0;
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x)
      contrast = std::max(contrast, std::abs(gray.constScanLine(y)[x] - background));
  std::vector<bool> ink(static_cast<std::size_t>(gray.width()), false);
  if (contrast == 0) return ink;
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x)
      if (std::abs(gray.constScanLine(y)[x] - background) > kInkShare * contrast)
        ink[static_cast<std::size_t>(x)] = true;
  return ink;
}

// The longest run of columns without ink in [from, to).
int widestBlank(const std::vector<bool>& ink, int from, int to) {
  int best = 0, run = 0;
  for (int x = std::max(0, from); x < std::min<int>(to, static_cast<int>(ink.size())); ++x) {
    run = ink[static_cast<std::size_t>(x)] ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

QString withSpacesBetweenScripts(const OcrDecoded& decoded, const QImage& crop) {
  const auto& characters = decoded.characters;
  if (characters.size() < 2 || decoded.steps <= 0 || crop.isNull()) return decoded.text;
  QStringList texts;
  qsizetype at = 0;
  for (const auto& c : characters) {
    texts.append(decoded.text.mid(at, c.length));
    at += c.length;
  }
  if (at != decoded.text.size()) return decoded.text;
  const double stepWidth = static_cast<double>(crop.width()) / decoded.steps;
  const auto centre = [&](std::size_t i) {
    return (characters[i].firstStep + characters[i].lastStep + 1) / 2.0 * stepWidth;
  };
  // The ideographs' advance: the median distance between neighbouring ideographs.
  std::vector<double> advances;
  for (std::size_t i = 1; i < characters.size(); ++i)
    if (isWide(texts[i - 1]) && isWide(texts[i])) advances.push_back(centre(i) - centre(i - 1));
  if (advances.empty()) return decoded.text;
  std::nth_element(advances.begin(), advances.begin() + advances.size() / 2, advances.end());
  const double advance = advances[advances.size() / 2];

  std::vector<bool> ink;
  QString out = texts[0];
  for (std::size_t i = 1; i < characters.size(); ++i) {
    const bool mixed = (isWide(texts[i - 1]) && isLatinOrDigit(texts[i])) ||
                       (isLatinOrDigit(texts[i - 1]) && isWide(texts[i]));
    if (mixed) {
      if (ink.empty()) ink = inkColumns(crop);
      const int blank =
          widestBlank(ink, static_cast<int>(std::floor(centre(i - 1))), static_cast<int>(std::ceil(centre(i))));
      if (blank >= kSpaceShare * advance) out += QLatin1Char(' ');
    }
    out += texts[i];
  }
  return out;
}

}  // namespace app
