#include "app/core/capture/capture_selection_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/core/capture/capture_selection_color_history_store.h"

namespace app {
namespace {

using L = CaptureSelectionLineStyle;

TEST(CaptureSelectionStyleTest, Decode) {
  struct Case {
    const char* text;
    L line;
    QRgb color;
    double width;
    double transparency;
    bool followsTheme;
  };
  const Case cases[] = {
      {R"({"lineStyle":"solid","color":4294901760,"strokeWidth":9,"transparency":-1})", L::solid, 0xFFFF0000, 4.0,
       0.0, true},
      {R"({"opacity":0.25})", L::dashed, 0xFF60A5FA, 1.0, 0.75, true},
      {R"({"transparency":0.95})", L::dashed, 0xFF60A5FA, 1.0, 0.9, true},
      {R"({"transparency":0.5,"opacity":0.9})", L::dashed, 0xFF60A5FA, 1.0, 0.5, true},
      {R"({"strokeWidth":"3","color":"red"})", L::dashed, 0xFF60A5FA, 1.0, 0.0, true},
      {R"({"strokeWidth":null,"lineStyle":"SOLID"})", L::dashed, 0xFF60A5FA, 1.0, 0.0, true},
      {R"({"color":4280332961,"useThemeColor":false,"strokeWidth":2.5})", L::dashed, 0xFF20B2A1, 2.5, 0.0, false},
      {R"({"color":4280332961.0,"useThemeColor":"no"})", L::dashed, 0xFF20B2A1, 1.0, 0.0, true},
  };
  for (const Case& c : cases) {
    const auto style = CaptureSelectionStyle::decode(QString(c.text));
    ASSERT_TRUE(style.has_value()) << c.text;
    EXPECT_EQ(style->lineStyle, c.line) << c.text;
    EXPECT_EQ(style->color, c.color) << c.text;
    EXPECT_DOUBLE_EQ(style->strokeWidth, c.width) << c.text;
    EXPECT_DOUBLE_EQ(style->transparency, c.transparency) << c.text;
    EXPECT_EQ(style->followsThemeColor(), c.followsTheme) << c.text;
  }
  for (const std::optional<QString>& bad :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("{"),
        std::optional<QString>("[1]"), std::optional<QString>("\"solid\"")}) {
    EXPECT_FALSE(CaptureSelectionStyle::decode(bad).has_value());
  }
  EXPECT_EQ(CaptureSelectionStyle::decode(QString(R"({"lineStyle":"solid","color":4294901760})"))->resolvedColor(0xFF79C69A),
            0xFF79C69Au);
}

TEST(CaptureSelectionStyleTest, CopyWithEncodeAndEquality) {
  const CaptureSelectionStyle def;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_DOUBLE_EQ(def.copyWith({.transparency = inf}).transparency, 0.0);
  EXPECT_DOUBLE_EQ(def.copyWith({.transparency = std::nan("")}).transparency, 0.0);
  EXPECT_DOUBLE_EQ(def.copyWith({.strokeWidth = std::nan("")}).strokeWidth, 1.0);
  EXPECT_DOUBLE_EQ(def.copyWith({.strokeWidth = 0.2}).strokeWidth, 1.0);
  const CaptureSelectionStyle recoloured = def.copyWith({.color = 0xFF60A5FA});
  EXPECT_FALSE(recoloured.followsThemeColor());
  EXPECT_TRUE(def.copyWith({.color = 0xFF123456, .useThemeColor = true}).followsThemeColor());
  EXPECT_FALSE(def.copyWith({.lineStyle = L::solid}).useThemeColor.has_value());

  EXPECT_EQ(def.encode(),
            R"({"lineStyle":"dashed","color":4284524026,"strokeWidth":1.0,"transparency":0.0,"useThemeColor":true})");
  EXPECT_EQ(*CaptureSelectionStyle::decode(def.encode()), def);

  CaptureSelectionStyle explicitTheme = def;
  explicitTheme.useThemeColor = true;
  EXPECT_EQ(explicitTheme, def);
  EXPECT_EQ(qHash(explicitTheme), qHash(def));
  EXPECT_NE(recoloured, def);
  EXPECT_NE(def.copyWith({.strokeWidth = 2}), def);
}

TEST(CaptureSelectionColorHistoryTest, NormalizeAndAdd) {
  const QString stored = QStringLiteral(R"([4284524026, 4279383126, 4279383126, "x", 4284826401])");
  const QList<QRgb> history = CaptureSelectionColorHistoryStore::decode(stored);
  EXPECT_EQ(history, (QList<QRgb>{0xFF123456, 0xFF654321}));
  EXPECT_EQ(CaptureSelectionColorHistoryStore::add(history, 0xFF654321), (QList<QRgb>{0xFF654321, 0xFF123456}));
  EXPECT_EQ(CaptureSelectionColorHistoryStore::add(history, 0xFFFFFFFF), history);
  QList<QRgb> full;
  for (QRgb i = 1; i <= 12; ++i) full.append(0xFF000000 | i);
  const QList<QRgb> pushed = CaptureSelectionColorHistoryStore::add(full, 0xFF0000FF);
  EXPECT_EQ(pushed.size(), 12);
  EXPECT_EQ(pushed.front(), 0xFF0000FFu);
  EXPECT_FALSE(pushed.contains(0xFF00000Cu));
  EXPECT_TRUE(CaptureSelectionColorHistoryStore::decode(QStringLiteral("{}")).isEmpty());
}

}  // namespace
}  // namespace app
