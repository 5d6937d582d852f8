#include "app/core/capture/capture_display_topology.h"
#include "app/core/capture/capture_display_topology_wire.h"

#include <gtest/gtest.h>

#include "app/core/capture/capture_errors.h"
#include "app/core/capture/capture_image_mapping.h"

namespace app {
namespace {

using common::Json;

Json bounds(Json left, Json top, Json width, Json height) {
  return Json{{"left", left}, {"top", top}, {"width", width}, {"height", height}};
}

Json display(Json id = "DP-1", Json b = bounds(0, 0, 1920, 1080)) {
  return Json{{"id", id}, {"bounds", b}, {"workArea", bounds(0, 0, 1920, 1040)}, {"dpiX", 96}, {"dpiY", 96}};
}

Json topology(Json displays, Json virtualBounds = bounds(0, 0, 1920, 1080)) {
  return Json{{"virtualBounds", virtualBounds}, {"displays", displays}};
}

struct FormatCase {
  const char* name;
  Json value;
  const char* error;  // nullptr: parses
};

TEST(CaptureDisplayTopologyTest, ParsingAcceptsIntegralNumbersAndRefusesWithTheExactTexts) {
  const FormatCase cases[] = {
      {"plain", topology(Json::array({display()})), nullptr},
      {"negative virtual left", topology(Json::array({display("L", bounds(-1920, 0, 1920, 1080)), display()}),
                                         bounds(-1920, 0, 3840, 1080)), nullptr},
      {"1920.0 is 1920", topology(Json::array({display()}), bounds(0, 0, 1920.0, 1080)), nullptr},
      {"1920.5 is refused", topology(Json::array({display()}), bounds(0, 0, 1920.5, 1080)), "width 缺失或不是整数"},
      {"not a map", Json::array(), "display topology 不是对象"},
      {"displays missing", Json{{"virtualBounds", bounds(0, 0, 1, 1)}}, "display topology.displays 缺失"},
      {"displays empty", topology(Json::array()), "display topology.displays 为空"},
      {"bad entry before emptiness", topology(Json::array({1})), "display 不是对象"},
      {"blank id", topology(Json::array({display("  ")})), "display.id 缺失"},
      {"bounds not a map", topology(Json::array({display("A", "x")})), "display bounds 不是对象"},
      {"left missing", topology(Json::array({display("A", Json{{"top", 0}, {"width", 1}, {"height", 1}})})),
       "left 缺失或不是整数"},
      {"zero height", topology(Json::array({display()}), bounds(0, 0, 1920, 0)), "height 必须为正数"},
      {"text dpi", [] {
         Json d = display();
         d["dpiX"] = "96";
         return topology(Json::array({d}));
       }(), "dpiX 缺失或不是整数"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.error) {
      EXPECT_NO_THROW(decodeCaptureDisplayTopology(c.value));
      continue;
    }
    try {
      decodeCaptureDisplayTopology(c.value);
      ADD_FAILURE() << "parsed";
    } catch (const CaptureFormatError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
    }
  }
  const auto negative = decodeCaptureDisplayTopology(cases[1].value);
  EXPECT_EQ(negative.virtualBounds, (CaptureDisplayBounds{-1920, 0, 3840, 1080}));
}

TEST(CaptureDisplayTopologyTest, ValidationTextsNameBothSides) {
  const auto t = decodeCaptureDisplayTopology(topology(Json::array({display()}), bounds(0, 0, 3840, 1080)));
  try {
    validateVirtualDesktopCapture(0, 0, 1920, 1080, t);
    ADD_FAILURE();
  } catch (const CaptureTopologyChangedException& e) {
    EXPECT_EQ(e.message(), QStringLiteral(
                               "CaptureTopologyChangedException: BitBlt 虚拟桌面 (0,0 1920×1080) 与拓扑 (0,0 3840×1080) 不一致"));
  }
  EXPECT_NO_THROW(validateVirtualDesktopCapture(0, 0, 3840, 1080, t));
  EXPECT_NO_THROW(t.validateBitmapSize(QSizeF(3840.4, 1079.6)));
  try {
    t.validateBitmapSize(QSizeF(1920, 1080));
    ADD_FAILURE();
  } catch (const CaptureTopologyChangedException& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("拓扑虚拟桌面 3840×1080 与截图 1920.0×1080.0 不一致"));
  }
}

TEST(CaptureDisplayTopologyTest, APointBelongsToItsDisplayOrToTheNearestOne) {
  // A 1920 x 1080 display and, to its right, a 1280 x 1024 one; below the second's bottom is no display.
  const CaptureDisplayTopology t = decodeCaptureDisplayTopology(
      topology(Json::array({display("L"), display("R", bounds(1920, 0, 1280, 1024))}), bounds(0, 0, 3200, 1080)));
  EXPECT_EQ(t.displayIndexAt(0, 0), 0);
  EXPECT_EQ(t.displayIndexAt(1919.5, 1079), 0);
  EXPECT_EQ(t.displayIndexAt(1920, 0), 1);
  EXPECT_EQ(t.displayIndexAt(3199, 1023), 1);
  EXPECT_EQ(t.displayIndexAt(3000, 1070), 1) << "the gap under the smaller display is nearest to it";
  EXPECT_EQ(t.displayIndexAt(1940, 1070), 0) << "...unless the other is nearer";
  EXPECT_EQ(CaptureDisplayTopology{}.displayIndexAt(0, 0), std::nullopt);
}

TEST(CaptureImageMappingTest, SelectionsCoverEveryTouchedPixelInsideTheBitmap) {
  const CaptureImageMapping m{QSizeF(2560, 1440), QSizeF(1280, 720), std::nullopt};
  struct Case {
    QRectF selection;
    CapturePixelRect want;
  } cases[] = {
      {QRectF(QPointF(10.2, 10.7), QPointF(20.1, 20.9)), {20, 21, 21, 21}},
      {QRectF(QPointF(1200, 0), QPointF(1400, 10)), {2400, 0, 160, 20}},   // past the right edge
      {QRectF(QPointF(1500, 0), QPointF(1600, 10)), {2559, 0, 1, 20}},     // entirely right of the page
      {QRectF(QPointF(-50, -50), QPointF(-10, -10)), {0, 0, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(m.selectionToPixelRect(c.selection), c.want);
  try {
    m.selectionToPixelRect(QRectF(QPointF(5, 5), QPointF(5, 9)));
    ADD_FAILURE();
  } catch (const CaptureError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("截图或选区尺寸无效"));
  }
  EXPECT_THROW(CaptureImageMapping({QSizeF(0, 0), QSizeF(10, 10), std::nullopt}).selectionToPixelRect(QRectF(0, 0, 1, 1)),
               CaptureError);
}

TEST(CaptureImageMappingTest, GeometryIsKeptOnlyForTheBitmapItDescribes) {
  const auto t = decodeCaptureDisplayTopology(topology(Json::array({display()})));
  const CaptureSessionGeometry geometry{t, QSizeF(1920, 1080)};
  EXPECT_TRUE(CaptureImageMapping::forImage(QSizeF(1920, 1080), QSizeF(1920, 1080), geometry).geometry);
  const auto other = CaptureImageMapping::forImage(QSizeF(960, 540), QSizeF(1920, 1080), geometry);
  EXPECT_FALSE(other.geometry);
  EXPECT_EQ(other.bitmapSize, QSizeF(960, 540));
  // A geometry whose topology no longer fits its bitmap refuses the mapping.
  const CaptureSessionGeometry stale{t, QSizeF(1920, 1000)};
  const CaptureImageMapping m{QSizeF(1920, 1000), QSizeF(1920, 1000), stale};
  EXPECT_THROW(m.selectionToPixelRect(QRectF(0, 0, 10, 10)), CaptureTopologyChangedException);
}

}  // namespace
}  // namespace app
