#include "app/core/ocr/local/ocr_script_spaces.h"

#include <QPainter>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

// A crop of glyph-like blocks, one step per pixel column: an ideograph is a 16-column block in a
// 20-column advance, a digit a 6-column block in a 10-column advance, and "gap" columns of
// background are put before the character.
struct Glyph {
  QString text;
  int gap = 0;
};

std::pair<OcrDecoded, QImage> crop(const std::vector<Glyph>& glyphs, bool dark = false) {
  OcrDecoded decoded;
  int x = 0;
  QImage image(400, 24, QImage::Format_RGB888);
  image.fill(dark ? QColor(30, 30, 30) : Qt::white);
  QPainter painter(&image);
  for (const auto& g : glyphs) {
    x += g.gap;
    const bool wide = g.text.front().unicode() > 0x2000;
    const int advance = wide ? 20 : 10, ink = wide ? 16 : 6;
    painter.fillRect(x + (advance - ink) / 2, 4, ink, 16, dark ? QColor(220, 220, 220) : QColor(20, 20, 20));
    decoded.text += g.text;
    decoded.characters.push_back({g.text.size(), x + advance / 2 - 1, x + advance / 2});
    x += advance;
  }
  decoded.steps = image.width();
  return {decoded, image};
}

TEST(OcrScriptSpaces, BlanksBetweenIdeographsAndLatinBecomeSpaces) {
  struct Case {
    std::vector<Glyph> glyphs;
    QString text;
  };
  const QString gong = QString::fromUtf8("共"), tiao = QString::fromUtf8("条"), ji = QString::fromUtf8("记");
  const Case cases[] = {
      // a space's width (5 columns, a quarter of the advance) on both sides of the number
      {{{gong}, {tiao}, {"1", 5}, {"2"}, {ji, 5}, {tiao}}, QString::fromUtf8("共条 12 记条")},
      // set close: only the bearings (2 + 2 columns) between them
      {{{gong}, {tiao}, {"1"}, {"2"}, {ji}, {tiao}}, QString::fromUtf8("共条12记条")},
      // ideographs apart, digits apart: not a script boundary
      {{{gong}, {tiao, 6}, {"1", 0}, {"2", 6}}, QString::fromUtf8("共条12")},
      // no two neighbouring ideographs to give the advance: left as read
      {{{gong}, {"1", 6}, {"2"}}, QString::fromUtf8("共12")},
  };
  for (const auto& c : cases) {
    const auto [decoded, image] = crop(c.glyphs);
    EXPECT_EQ(withSpacesBetweenScripts(decoded, image), c.text);
  }
  const auto [decoded, image] = crop({{gong}, {tiao}, {"1", 5}, {"2"}}, true);  // light on dark
  EXPECT_EQ(withSpacesBetweenScripts(decoded, image), QString::fromUtf8("共条 12"));
}

}  // namespace
}  // namespace app
