#include "app/core/ocr/local/ocr_line.h"

#include <algorithm>
#include <cmath>

namespace app {

bool isLatinOrDigit(const QString& text) {
  if (text.isEmpty()) return false;
  const char16_t c = text.front().unicode();
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool onNewOcrRow(const OcrLine& previous, const OcrLine& line) {
  const double minHeight = std::min(previous.box.bottom - previous.box.top, line.box.bottom - line.box.top);
  const double dy = std::abs((line.box.top + line.box.bottom) / 2 - (previous.box.top + previous.box.bottom) / 2);
  return dy > std::max(minHeight, 6.0) / 2;
}

QString joinOcrLines(const std::vector<OcrLine>& lines) {
  QString out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& cur = lines[i];
    if (i > 0) {
      const auto& prev = lines[i - 1];
      const double minHeight = std::min(prev.box.bottom - prev.box.top, cur.box.bottom - cur.box.top);
      if (onNewOcrRow(prev, cur))
        out += QLatin1Char('\n');
      else if (cur.box.left - prev.box.right > 0.25 * minHeight)
        // The gap decides, not the characters: "26 }", "查找... Ctrl+F".
        out += QLatin1Char(' ');
    }
    out += cur.text;
  }
  return out;
}

}  // namespace app
