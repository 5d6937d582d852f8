#include "app/core/annotation/mark.h"

#include <gtest/gtest.h>

namespace app {
namespace {

Mark penMark(QList<MarkStrokePoint> points) {
  return Mark{"mark-1", MarkType::pen, QRectF(0, 0, 10, 10), defaultMarkStyle(MarkType::pen), {}, {}, points, {}};
}

TEST(MarkModel, ClearFlagsWinOverValuesGivenInTheSameCall) {
  Mark mark = penMark({});
  mark.sequenceBadge = SequenceBadgeStyle{};
  EXPECT_FALSE(mark.copyWith({.sequenceBadge = SequenceBadgeStyle{}, .clearSequenceBadge = true}).sequenceBadge);

  const MarkStyle style = defaultMarkStyle(MarkType::sticky);
  EXPECT_FALSE(style.copyWith({.stickyTintColor = 0xFF000000, .clearStickyTintColor = true}).stickyTintColor);
  EXPECT_FALSE(style.copyWith({.stickyImagePath = QStringLiteral("/x.png"), .clearStickyImagePath = true}).stickyImagePath);
  const MarkStyle other = style.copyWith({.stickyAssetId = QStringLiteral("mapo-tofu")});
  EXPECT_EQ(other.stickyTemplate, StickyTemplate::panda);
  EXPECT_EQ(*other.stickyAssetId, "mapo-tofu");
}

TEST(MarkModel, CopyKeepsWhatIsNotGiven) {
  Mark mark = penMark({{QPointF(1, 2), 0.5}});
  mark.text = QStringLiteral("a");
  const Mark copy = mark.copyWith({.rect = QRectF(1, 1, 2, 2)});
  EXPECT_EQ(copy.text, mark.text);
  EXPECT_EQ(copy.strokePoints, mark.strokePoints);
  EXPECT_EQ(copy.id, mark.id);
}

TEST(MarkModel, EqualityIsByValueAndOrder) {
  const Mark a = penMark({{QPointF(1, 2), std::nullopt}, {QPointF(3, 4), std::nullopt}});
  EXPECT_EQ(a, penMark({{QPointF(1, 2), std::nullopt}, {QPointF(3, 4), std::nullopt}}));
  EXPECT_EQ(qHash(a), qHash(penMark({{QPointF(1, 2), std::nullopt}, {QPointF(3, 4), std::nullopt}})));
  EXPECT_NE(a, penMark({{QPointF(1, 2), 0.5}, {QPointF(3, 4), std::nullopt}}));
  EXPECT_NE(a, penMark({{QPointF(3, 4), std::nullopt}, {QPointF(1, 2), std::nullopt}}));
  // Exact comparison: QPointF's fuzzy equality would call these equal.
  EXPECT_NE(a, penMark({{QPointF(1, 2 + 1e-13), std::nullopt}, {QPointF(3, 4), std::nullopt}}));
}

TEST(MarkModel, DefaultStylesDifferOnlyForPenAndSticky) {
  const MarkStyle base = MarkStyle::withColor(0xFF60A5FA);
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) {
    const auto type = MarkType(i);
    if (type == MarkType::pen || type == MarkType::sticky) continue;
    EXPECT_EQ(defaultMarkStyle(type), base) << enumName(type);
  }
  EXPECT_EQ(defaultMarkStyle(MarkType::pen), base.copyWith({.strokeWidth = 4.0}));
  const MarkStyle& sticky = defaultMarkStyle(MarkType::sticky);
  EXPECT_EQ(sticky.color, 0xFFF0C86Bu);
  EXPECT_EQ(sticky.cornerRadius, 12.0);
  EXPECT_EQ(sticky.stickyTemplate, StickyTemplate::panda);
}

TEST(MarkModel, StickyTextColourFollowsBackgroundAndLuminance) {
  const MarkStyle sticky = defaultMarkStyle(MarkType::sticky);
  EXPECT_EQ(effectiveStickyTextColor(sticky), 0xFFFFFFFFu);
  const MarkStyle solid = sticky.copyWith({.stickyBackgroundMode = StickyBackgroundMode::solid});
  EXPECT_EQ(effectiveStickyTextColor(solid), 0xFF3D3027u);
  EXPECT_EQ(effectiveStickyTextColor(solid.copyWith({.color = 0xFF111827})), 0xFFFFFFFFu);
  EXPECT_EQ(effectiveStickyTextColor(solid.copyWith({.textColor = 0xFF123456})), 0xFF123456u);
}

}  // namespace
}  // namespace app
