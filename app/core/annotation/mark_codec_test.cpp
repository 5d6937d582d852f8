#include "app/core/annotation/mark_codec.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using common::Json;

Json markJson(const char* type = "rect") {
  return Json{{"id", "m1"},
              {"type", type},
              {"rect", {{"left", 1}, {"top", 2}, {"width", 3}, {"height", 4}}},
              {"style", {{"color", 4284524026u}}}};
}

TEST(MarkMap, ReaderOutcomes) {
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
    enum { read, dropped, rejected } outcome;
  };
  const Case cases[] = {
      {"well formed", [](Json&) {}, Case::read},
      {"capital type", [](Json& m) { m["type"] = "Arrow"; }, Case::dropped},
      {"colour as text", [](Json& m) { m["style"]["color"] = "#60A5FA"; }, Case::dropped},
      {"no colour", [](Json& m) { m["style"].erase("color"); }, Case::dropped},
      {"no id", [](Json& m) { m.erase("id"); }, Case::dropped},
      {"rect short", [](Json& m) { m["rect"].erase("height"); }, Case::dropped},
      {"rect huge", [](Json& m) { m["rect"]["left"] = 1e308; }, Case::read},
      {"strokeWidth text", [](Json& m) { m["style"]["strokeWidth"] = "3"; }, Case::rejected},
      {"strokeWidth text on unknown kind", [](Json& m) { m["type"] = "x"; m["style"]["strokeWidth"] = "3"; }, Case::rejected},
      {"text number", [](Json& m) { m["text"] = 5; }, Case::rejected},
      {"asset id number", [](Json& m) { m["style"]["stickyAssetId"] = 5; }, Case::rejected},
      {"border number", [](Json& m) { m["style"]["stickyImageBorderEnabled"] = 1; }, Case::rejected},
      {"badge size text", [](Json& m) { m["sequenceBadge"] = {{"size", "big"}}; }, Case::rejected},
      {"badge colour text", [](Json& m) { m["sequenceBadge"] = {{"foregroundColor", "red"}}; }, Case::rejected},
      {"unknown enum", [](Json& m) { m["style"]["lineStyle"] = "Dashed"; }, Case::read},
      {"text colour text", [](Json& m) { m["style"]["textColor"] = "red"; }, Case::read},
      {"points not a list", [](Json& m) { m["strokePoints"] = 3; }, Case::read},
  };
  for (const Case& c : cases) {
    Json other = markJson();
    other["id"] = "other";
    Json mark = markJson();
    c.damage(mark);
    const Json list = Json::array({mark, other});
    if (c.outcome == Case::rejected) {
      EXPECT_THROW(markList(list), MarkMapFormatError) << c.name;
      continue;
    }
    const QList<Mark> marks = markList(list);
    ASSERT_EQ(marks.size(), c.outcome == Case::read ? 2 : 1) << c.name;
    EXPECT_EQ(marks.last().id, "other") << c.name;
  }
}

TEST(MarkMap, DefaultsAndNumbers) {
  Json m = markJson();
  m["style"]["color"] = 4284524026.0;
  m["style"]["lineStyle"] = "Dashed";
  const Mark mark = *markFromJson(m);
  EXPECT_EQ(mark.style, MarkStyle::withColor(0xFF60A5FA));
  EXPECT_EQ(colorFromJsonNumber(Json(-1)), 0xFFFFFFFFu);
  EXPECT_EQ(colorFromJsonNumber(Json(-1.5)), 0xFFFFFFFFu);
  EXPECT_EQ(colorFromJsonNumber(Json(1e300)).has_value(), true);  // no undefined cast
  EXPECT_EQ(colorFromJsonNumber(Json(4294967296.0 + 5)), 5u);

  Json badge = markJson();
  badge["sequenceBadge"] = {{"number", 1e300}, {"autoIncrement", nullptr}, {"size", 200}};
  const Mark withBadge = *markFromJson(badge);
  EXPECT_EQ(withBadge.sequenceBadge->number, std::numeric_limits<qint64>::max());
  EXPECT_TRUE(withBadge.sequenceBadge->autoIncrement);
  EXPECT_EQ(withBadge.sequenceBadge->size, 200.0);
  badge["sequenceBadge"] = {{"number", -2.7}, {"autoIncrement", false}};
  EXPECT_EQ(markFromJson(badge)->sequenceBadge->number, -2);
  EXPECT_FALSE(markFromJson(badge)->sequenceBadge->autoIncrement);

  EXPECT_EQ(sequenceStyleFromJson(Json{{"size", 200}}).size, 96.0);
  EXPECT_EQ(sequenceStyleFromJson(Json{{"size", 4}}).size, 18.0);
  EXPECT_EQ(sequenceStyleFromJson(Json{{"size", "x"}}).size, 22.0);
  EXPECT_EQ(sequenceStyleFromJson(Json(3)), SequenceBadgeStyle{});
}

TEST(MarkMap, StrokePointsSkipUnusableEntries) {
  const auto points = strokePointsFromJson(Json::array({Json{{"x", 1}, {"y", 2}}, "text", Json{{"x", 1}}}));
  ASSERT_EQ(points.size(), 1);
  EXPECT_EQ(points[0], (MarkStrokePoint{QPointF(1, 2), std::nullopt}));
}

TEST(MarkMap, WritersKeepKeyOrderAndRoundTrip) {
  Mark mark{"m", MarkType::sticky, QRectF(1, 2, -3, 4), defaultMarkStyle(MarkType::sticky), {}, {}, {}, {}};
  const Json bare = markToJson(mark);
  EXPECT_EQ(bare.dump().substr(0, 120).find("{\"id\":\"m\",\"type\":\"sticky\",\"rect\":{\"left\":1.0,\"top\":2.0,\"width\":-3.0"), 0u);
  for (const char* key : {"text", "strokePoints", "pathPoints", "sequenceBadge"}) EXPECT_TRUE(bare[key].is_null()) << key;
  EXPECT_EQ(*markFromJson(bare), mark);

  mark = mark.copyWith({.style = mark.style.copyWith({.lineStyle = MarkLineStyle::dashed, .textColor = 0x11223344,
                                                      .stickyBackgroundMode = StickyBackgroundMode::tint,
                                                      .stickyImageBorderEnabled = true, .stickyTintColor = 0xFF00FF00,
                                                      .stickyImagePath = QStringLiteral("/p.png")}),
                        .text = QStringLiteral("你好"),
                        .sequenceBadge = SequenceBadgeStyle{}.copyWith({.shape = SequenceBadgeShape::roundedSquare, .number = 7}),
                        .strokePoints = QList<MarkStrokePoint>{{QPointF(1, 1), 0.25}, {QPointF(2, 2), std::nullopt}}});
  mark.pathPoints = {QPointF(0.5, 0.5)};
  EXPECT_EQ(*markFromJson(markToJson(mark)), mark);

  const Json full = styleToJson(mark.style);
  const Json overlay = overlayMarkToJson(mark)["style"];
  EXPECT_EQ(full.size(), 25u);
  EXPECT_EQ(overlay, full) << "the capture keeps the sticky keys";
  std::vector<std::string> keys;
  for (auto it = full.begin(); it != full.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.front(), "color");
  EXPECT_EQ(keys.back(), "stickyImagePath");
  EXPECT_EQ(*markFromJson(overlayMarkToJson(mark)), mark);

  const Json badge = sequenceStyleToJson(SequenceBadgeStyle{});
  EXPECT_EQ(badge.size(), 6u);
  EXPECT_EQ(badge.begin().key(), "shape");
}

TEST(MarkMap, StacksAndLists) {
  EXPECT_TRUE(markList(Json()).isEmpty());
  EXPECT_THROW(markList(Json::object()), MarkMapFormatError);
  const auto stack = markStack(Json::array({Json::array({markJson()}), nullptr}));
  ASSERT_EQ(stack.size(), 2);
  EXPECT_EQ(stack[0].size(), 1);
  EXPECT_TRUE(stack[1].isEmpty());
  EXPECT_THROW(markStack(Json::array({3})), MarkMapFormatError);
}

}  // namespace
}  // namespace app
