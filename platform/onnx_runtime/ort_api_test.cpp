#include <gtest/gtest.h>

#include <cfloat>
#include <thread>

#include "platform/onnx_runtime/ort_api.h"

namespace platform {
namespace {

// A denormal product: below FLT_MIN, above zero unless denormals are flushed.
float denormalProduct() {
  volatile float tiny = FLT_MIN;
  volatile float half = 0.5f;
  return tiny * half;
}

TEST(OrtApiTest, FlushingDenormalsZeroesTheirProductsOnTheCallingThread) {
  // On a thread of its own, so the test program keeps its floating-point mode.
  float before = -1, after = -1;
  std::thread([&] {
    before = denormalProduct();
    FlushDenormalsOnThisThread();
    after = denormalProduct();
  }).join();
  EXPECT_GT(before, 0.0f);
  EXPECT_EQ(after, 0.0f);
}

}  // namespace
}  // namespace platform
