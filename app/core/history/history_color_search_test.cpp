#include <gtest/gtest.h>

#include "app/core/history/history_color_search.h"

namespace app {
namespace {

HistoryRecord colours(const char* json, HistoryRecordKind kind = HistoryRecordKind::color) {
  HistoryRecord r;
  r.kind = kind;
  r.colorsJson = QString::fromUtf8(json);
  return r;
}

TEST(HistoryColorSearch, ResolveAndHex) {
  EXPECT_EQ(HistoryColorSearch::hexFor(0x80E53935), "#E53935");
  EXPECT_EQ(HistoryColorSearch::hexFor(0xFF00000A), "#00000A");
  const auto deepBlue = HistoryColorSearch::resolve(QStringLiteral("  深 蓝\u3000色 "));
  ASSERT_TRUE(deepBlue);
  EXPECT_EQ(deepBlue->argb, 0xFF0D47A1u);
  EXPECT_FALSE(deepBlue->family);
  EXPECT_TRUE(HistoryColorSearch::resolve(QStringLiteral("红色"))->family);
  EXPECT_FALSE(HistoryColorSearch::resolve(QStringLiteral("色")));
  EXPECT_FALSE(HistoryColorSearch::resolve(QStringLiteral("red")));
}

TEST(HistoryColorSearch, MatchTable) {
  struct Case {
    const char* colours;
    const char16_t* query;
    size_t matches;
  };
  const std::vector<Case> cases{
      {R"(["#E53935","#E53935"])", u"#e53935", 1},  // exact hex, duplicates once
      {R"(["#FF0000"])", u"红", 1},                  // family: small hue difference
      {R"(["#808080"])", u"红", 0},                  // grey: no chroma
      {R"(["#1E88E5"])", u"红", 0},                  // blue: hue too far
      {R"(["#808080","#7F7F7F"])", u"灰", 2},        // OKLab closeness
      {R"(["#80E53935"])", u"80E53935", 0},          // eight digits match nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HistoryColorSearch::matches(colours(c.colours), QString::fromUtf16(c.query)).size(), c.matches)
        << c.colours;
  }
  const auto grey = HistoryColorSearch::matches(colours(R"(["#7F7F7F","#808080"])"), QStringLiteral("灰"));
  EXPECT_EQ(grey.front().argb, 0xFF808080u);
  EXPECT_DOUBLE_EQ(grey.front().distance, 0.0);
  EXPECT_TRUE(HistoryColorSearch::matches(colours(R"(["#E53935"])", HistoryRecordKind::capture), "#E53935").empty());
}

}  // namespace
}  // namespace app
