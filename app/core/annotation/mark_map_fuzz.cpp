// Fuzz entry for the mark map reader: any bytes, parsed as JSON, read as a mark list, a mark
// stack and a default badge style. A format error is a normal outcome; a crash is not.
#include "app/core/annotation/mark_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = common::Json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  try {
    (void)app::markList(value);
  } catch (const app::MarkMapFormatError&) {
  }
  try {
    (void)app::markStack(value);
  } catch (const app::MarkMapFormatError&) {
  }
  try {
    (void)app::sequenceStyleFromJson(value);
    if (value.is_array())
      for (const auto& entry : value) (void)app::markFromJson(entry);
  } catch (const app::MarkMapFormatError&) {
  }
  return 0;
}
