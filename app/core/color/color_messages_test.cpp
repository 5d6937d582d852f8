// The colour palette's messages and the global colour pick against today's wire, byte for byte,
// and what their codecs read.
#include "app/core/color/color_messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "app/core/annotation/color_sample.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"
#include "app/core/tool_windows/global_color_pick_messages.h"

namespace app {
namespace {

using common::Json;

Json parsed(const char* text) { return *common::parseJson(text); }

// Two samples as colorSampleJson writes them.
constexpr const char* kRed =
    R"j({"id":"c1","argb":4294901760,"hex":"#FF0000","hexa":"#FF0000FF","rgb":"rgb(255, 0, 0)","hsl":"hsl(0, 100%, 50%)",)j"
    R"j("hsv":"hsv(0, 100%, 100%)","screenX":640,"screenY":360,"pixelX":1280,"pixelY":720,"createdAt":"2026-12-19T10:00:00.000Z"})j";
constexpr const char* kTranslucent =
    R"j({"id":"c2","argb":2150852300,"hex":"#3366CC","hexa":"#3366CC80","rgb":"rgb(51, 102, 204)","hsl":"hsl(220, 60%, 50%)",)j"
    R"j("hsv":"hsv(220, 75%, 80%)","screenX":-3,"screenY":0,"pixelX":-6,"pixelY":0,"createdAt":"2026-12-19T10:00:01.250Z"})j";

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

TEST(ColorMessagesTest, GoldenRoundTrips) {
  expectGoldenRoundTrip(kColorPaletteToggleSamplingMessage, "{}", "null");
  expectGoldenRoundTrip(kColorPaletteStopSamplingMessage, "{}", "null");
  expectGoldenRoundTrip(kToolWindowCloseRequestedMessage, "{}", "null");
  expectGoldenRoundTrip(kColorPalettePinChangedMessage, R"({"pinned":true})", "null");
  expectGoldenRoundTrip(kColorPalettePinChangedMessage, R"({"pinned":false})", "null");
  expectGoldenRoundTrip(kColorPaletteListSamplesMessage, "{}", joined({"[", kRed, ",", kTranslucent, "]"}));
  expectGoldenRoundTrip(kColorPaletteListSamplesMessage, "{}", "[]");
  expectGoldenRoundTrip(kColorPaletteSetSamplingMessage, R"({"sampling":true})", "null");
  expectGoldenRoundTrip(kColorPaletteSetSamplingMessage, R"({"sampling":false})", "null");
  expectGoldenRoundTrip(kColorPaletteAddSampleMessage, joined({R"({"sample":)", kRed, "}"}), "null");
  expectGoldenRoundTrip(kColorPickerGlobalRequestedMessage, R"({"source":"aiAgentVisualColor"})", R"({"accepted":true})");
  expectGoldenRoundTrip(kColorPickerGlobalRequestedMessage, "{}",
                        R"({"accepted":false,"reason":"color_picker_unavailable"})");
}

TEST(ColorMessagesTest, WhatThePaletteMessagesRead) {
  struct Case {
    const char* payload;
    std::optional<bool> pinned;
    bool sampling;
    bool sample;
  };
  const std::string withSample = joined({R"({"pinned":true,"sampling":true,"sample":)", kRed, "}"});
  const Case cases[] = {
      {R"({"pinned":"true","sampling":"true","sample":"c1"})", std::nullopt, false, false},
      {withSample.c_str(), true, true, true},
      {R"({"pinned":null,"sampling":1,"sample":null})", std::nullopt, false, false},
      {R"([])", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    const Json payload = parsed(c.payload);
    EXPECT_EQ(kColorPalettePinChangedMessage.request.decode(payload).pinned, c.pinned) << c.payload;
    EXPECT_EQ(kColorPaletteSetSamplingMessage.request.decode(payload).sampling, c.sampling) << c.payload;
    EXPECT_EQ(kColorPaletteAddSampleMessage.request.decode(payload).sample.has_value(), c.sample) << c.payload;
  }
  EXPECT_THROW(kColorPaletteAddSampleMessage.request.decode(parsed(R"({"sample":{"id":3}})")), ColorSampleFormatError)
      << "a sample map that does not read fails the call";

  const ColorSampleList listed = kColorPaletteListSamplesMessage.reply.decode(parsed(joined({R"([1,"x",)", kRed, ",null]"}).c_str()));
  ASSERT_EQ(listed.samples.size(), 1) << "entries that are no map are skipped";
  EXPECT_EQ(listed.samples.front().argb, 0xFFFF0000u);
  for (const char* reply : {"null", "{}", "\"samples\""})
    EXPECT_TRUE(kColorPaletteListSamplesMessage.reply.decode(parsed(reply)).samples.isEmpty()) << reply;
  EXPECT_THROW(kColorPaletteListSamplesMessage.reply.decode(parsed(R"([{"id":"c1"}])")), ColorSampleFormatError);
}

TEST(ColorMessagesTest, OnlyALiteralFalseRefusesAGlobalPick) {
  struct Case {
    const char* reply;
    bool readable;
    bool refused;
  };
  const Case cases[] = {
      {R"({"accepted":true})", true, false},   {R"({})", true, false},
      {R"({"accepted":"no"})", true, false},   {R"({"accepted":false})", true, true},
      {R"({"accepted":false,"reason":""})", true, true},
      {"null", false, false},                  {"[false]", false, false},
  };
  for (const Case& c : cases) {
    const GlobalColorPickReply reply = kColorPickerGlobalRequestedMessage.reply.decode(parsed(c.reply));
    EXPECT_EQ(reply.readable, c.readable) << c.reply;
    EXPECT_EQ(reply.refused(), c.refused) << c.reply;
  }
  expectGoldenRoundTrip(kColorPickerGlobalRequestedMessage, "{}", "null");
}

}  // namespace
}  // namespace app
