#include "app/core/annotation/color_sample.h"
#include "app/core/annotation/color_sample_codec.h"

#include <QImage>

#include <gtest/gtest.h>

namespace app {
namespace {

using common::Json;

ColorSample sampleOf(QRgb argb, QString id = QStringLiteral("color-1")) {
  return {std::move(id), argb, {10.4, 20.6}, {21, 41}, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))};
}

TEST(ColorSampleForms, EveryFormFromTheColourAlone) {
  struct Case { QRgb argb; const char* hex; const char* hexa; const char* rgb; const char* hsl; const char* hsv; };
  const Case cases[] = {
      {0xFF3366CC, "#3366CC", "#3366CCFF", "rgb(51, 102, 204)", "hsl(220, 60%, 50%)", "hsv(220, 75%, 80%)"},
      {0x80FF8000, "#FF8000", "#FF800080", "rgb(255, 128, 0)", "hsl(30, 100%, 50%)", "hsv(30, 100%, 100%)"},
      {0xFF808080, "#808080", "#808080FF", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)", "hsv(0, 0%, 50%)"},
      {0xFF000000, "#000000", "#000000FF", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "hsv(0, 0%, 0%)"},
      {0xFFFFFFFF, "#FFFFFF", "#FFFFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)", "hsv(0, 0%, 100%)"},
      {0xFF0A0B0C, "#0A0B0C", "#0A0B0CFF", "rgb(10, 11, 12)", "hsl(210, 9%, 4%)", "hsv(210, 17%, 5%)"},
      {0xFF1E90FF, "#1E90FF", "#1E90FFFF", "rgb(30, 144, 255)", "hsl(210, 100%, 56%)", "hsv(210, 88%, 100%)"},
      // Red just below a full turn: 359.5 degrees and more round up to 360.
      {0xFFFF0001, "#FF0001", "#FF0001FF", "rgb(255, 0, 1)", "hsl(360, 100%, 50%)", "hsv(360, 100%, 100%)"},
      {0x00FF00FF, "#FF00FF", "#FF00FF00", "rgb(255, 0, 255)", "hsl(300, 100%, 50%)", "hsv(300, 100%, 100%)"},
  };
  for (const Case& c : cases) {
    const ColorSample s = sampleOf(c.argb);
    EXPECT_EQ(s.hex(), c.hex);
    EXPECT_EQ(s.hexa(), c.hexa);
    EXPECT_EQ(s.rgb(), c.rgb);
    EXPECT_EQ(s.hsl(), c.hsl) << c.hex;
    EXPECT_EQ(s.hsv(), c.hsv) << c.hex;
  }
}

TEST(ColorSampleForms, ChannelDigitsAndClipboardLines) {
  struct Case { double fraction; const char* digits; };
  for (const Case& c : {Case{0, "00"}, Case{10 / 255.0, "0A"}, Case{0.5, "80"}, Case{1, "FF"}, Case{1.7, "FF"}, Case{-0.2, "00"}})
    EXPECT_EQ(ColorSample::channel(c.fraction), c.digits) << c.fraction;
  const ColorSample::Formats formats = ColorSample::formatsFor(0xFF3366CC);
  QStringList names;
  for (const auto& entry : formats) names << entry.first;
  EXPECT_EQ(names, (QStringList{"HEX", "HEXA", "RGB", "HSL", "HSV"}));
  EXPECT_EQ(sampleOf(0xFF3366CC).clipboardText(),
            "HEX: #3366CC\nHEXA: #3366CCFF\nRGB: rgb(51, 102, 204)\nHSL: hsl(220, 60%, 50%)\nHSV: hsv(220, 75%, 80%)");
}

TEST(ColorSampleSampling, MapsTheSurfaceOntoTheBitmapByTheFloor) {
  QImage bitmap(3840, 2160, QImage::Format_ARGB32);
  bitmap.fill(Qt::black);
  bitmap.setPixel(201, 100, 0xFF123456);
  common::ManualClock clock;
  clock.setWallMicros(1700000000123456);
  const auto s = ColorSample::sample(bitmap, {100.6, 50.2}, {1920, 1080}, clock);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pixelPosition, QPointF(201, 100));
  EXPECT_EQ(s->argb, 0xFF123456u);
  EXPECT_EQ(s->screenPosition, QPointF(100.6, 50.2));  // not snapped
  EXPECT_EQ(s->id, "color-1700000000123456");

  struct Case { QPointF point; QPoint pixel; };
  const Case edges[] = {{{1919.99, 1079.99}, {3839, 2159}}, {{1920, 1080}, {3839, 2159}}, {{-4, -0.1}, {0, 0}}, {{0, 0}, {0, 0}}};
  for (const Case& c : edges) EXPECT_EQ(ColorSample::pixelAt({3840, 2160}, c.point, {1920, 1080}), c.pixel);
  EXPECT_FALSE(ColorSample::sample(QImage(), {1, 1}, {10, 10}));
  EXPECT_FALSE(ColorSample::sample(QImage(0, 5, QImage::Format_ARGB32), {1, 1}, {10, 10}));
}

TEST(ColorSampleJson, RoundTripKeepsColourIdAndTimeAndRoundsPositions) {
  const ColorSample s = sampleOf(0x80FF8000);
  const Json j = colorSampleJson(s);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "argb", "hex", "hexa", "rgb", "hsl", "hsv", "screenX", "screenY",
                                            "pixelX", "pixelY", "createdAt"}));
  EXPECT_EQ(j["argb"], 0x80FF8000u);
  EXPECT_EQ(j["screenX"], 10);
  EXPECT_EQ(j["screenY"], 21);
  EXPECT_EQ(j["createdAt"], "2026-03-04T05:06:07.089");
  const ColorSample back = colorSampleFromJson(j);
  EXPECT_EQ(back.id, s.id);
  EXPECT_EQ(back.argb, s.argb);
  EXPECT_EQ(back.createdAt, s.createdAt);
  EXPECT_EQ(back.screenPosition, QPointF(10, 21));

  Json stale = j;
  stale["hex"] = "#000000";  // the text forms are always recomputed
  EXPECT_EQ(colorSampleFromJson(stale).hex(), "#FF8000");
  for (const char* key : {"id", "argb", "screenX", "pixelY", "createdAt"}) {
    Json broken = j;
    broken.erase(key);
    EXPECT_THROW(colorSampleFromJson(broken), ColorSampleFormatError) << key;
  }
  Json fractional = j;
  fractional["argb"] = 1.5;
  EXPECT_THROW(colorSampleFromJson(fractional), ColorSampleFormatError);
  Json badDate = j;
  badDate["createdAt"] = "yesterday";
  EXPECT_THROW(colorSampleFromJson(badDate), ColorSampleFormatError);
}

TEST(ColorSampleExport, CsvCssAndJsonOfAList) {
  const QList<ColorSample> two{sampleOf(0xFF3366CC, "a"), sampleOf(0x80FF8000, "b")};
  struct Case { QString text; QString expected; };
  const Case cases[] = {
      {ColorSample::csvFor(two),
       "HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y,Created At\r\n"
       "\"#3366CC\",\"#3366CCFF\",\"rgb(51, 102, 204)\",\"hsl(220, 60%, 50%)\",\"hsv(220, 75%, 80%)\",\"21\",\"41\",\"2026-03-04T05:06:07.089\"\r\n"
       "\"#FF8000\",\"#FF800080\",\"rgb(255, 128, 0)\",\"hsl(30, 100%, 50%)\",\"hsv(30, 100%, 100%)\",\"21\",\"41\",\"2026-03-04T05:06:07.089\""},
      {ColorSample::csvFor({}), "HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y,Created At"},
      {ColorSample::cssFor(two), ":root {\n  --tolvane-color-1: #3366CC;\n  --tolvane-color-2: #FF8000;\n}\n"},
      {ColorSample::jsonFor({sampleOf(0xFF000000, "c")}),
       "[\n  {\n    \"id\": \"c\",\n    \"argb\": 4278190080,\n    \"hex\": \"#000000\",\n    \"hexa\": \"#000000FF\",\n"
       "    \"rgb\": \"rgb(0, 0, 0)\",\n    \"hsl\": \"hsl(0, 0%, 0%)\",\n    \"hsv\": \"hsv(0, 0%, 0%)\",\n"
       "    \"screenX\": 10,\n    \"screenY\": 21,\n    \"pixelX\": 21,\n    \"pixelY\": 41,\n"
       "    \"createdAt\": \"2026-03-04T05:06:07.089\"\n  }\n]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.toStdString(), c.expected.toStdString());
  EXPECT_EQ(ColorSample::csvFor(two).count("\r\n"), 2);
}

}  // namespace
}  // namespace app
