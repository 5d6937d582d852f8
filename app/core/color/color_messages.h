#pragma once

// The colour palette's messages, each declared once: name, request, reply and codec.
#include "app/core/color/color_message_names.h"
#include "app/core/color/color_palette_messages.h"
#include "app/core/foundation/messaging/message.h"

namespace app {

// The palette window's to the main window's palette coordinator.
inline constexpr Message<NoPayload, NoReply> kColorPaletteToggleSamplingMessage{kColorPaletteToggleSampling, kNoPayload,
                                                                                kNoReply};
inline constexpr Message<NoPayload, NoReply> kColorPaletteStopSamplingMessage{kColorPaletteStopSampling, kNoPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kToolWindowCloseRequestedMessage{kToolWindowCloseRequested, kNoPayload, kNoReply};
inline constexpr Message<ColorPalettePinRequest, NoReply> kColorPalettePinChangedMessage{
    kColorPalettePinChanged, {&decodeColorPalettePinRequest, &encodeColorPalettePinRequest}, kNoReply};
// Answered by the main window (from the palette window, or from its store without one) and by
// the palette's window.
inline constexpr Message<NoPayload, ColorSampleList> kColorPaletteListSamplesMessage{
    kColorPaletteListSamples, kNoPayload, {&decodeColorSampleList, &encodeColorSampleList}};
// The coordinator's to the palette's window.
inline constexpr Message<ColorPaletteSamplingRequest, NoReply> kColorPaletteSetSamplingMessage{
    kColorPaletteSetSampling, {&decodeColorPaletteSamplingRequest, &encodeColorPaletteSamplingRequest}, kNoReply};
inline constexpr Message<ColorPaletteSampleRequest, NoReply> kColorPaletteAddSampleMessage{
    kColorPaletteAddSample, {&decodeColorPaletteSampleRequest, &encodeColorPaletteSampleRequest}, kNoReply};

}  // namespace app
