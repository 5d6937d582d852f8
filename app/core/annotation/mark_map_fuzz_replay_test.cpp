// Runs the fuzz entry over hand-picked hostile documents and random mutations of a valid one.
#include "app/core/annotation/mark_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int run(const std::string& text) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(MarkMapFuzzReplay, HostileAndMutatedInputsDoNotCrash) {
  const std::string valid =
      R"([{"id":"m","type":"pen","rect":{"left":1,"top":2,"width":3,"height":4},"style":{"color":1e300,)"
      R"("strokeWidth":1e400},"strokePoints":[{"x":-1e308,"y":1e308,"pressure":1e999}],)"
      R"("sequenceBadge":{"number":-1e300,"size":1e308,"foregroundColor":18446744073709551615}}])";
  for (const std::string& text : {valid, std::string("[[[[[[[[]]]]]]]]"), std::string("[null, 1, \"x\", {}]"),
                                  std::string("{\"size\": -1e309}"), std::string("[{\"id\":1}]")}) {
    EXPECT_EQ(run(text), 0);
  }
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text = valid;
    for (int k = 0; k < 3; ++k) text[random() % text.size()] = char(random() % 128);
    run(text);
  }
}

}  // namespace
