#include "host/inference/tensor_bytes.h"

#include <gtest/gtest.h>

#include <limits>

#include "host/inference/channel_arguments.h"
#include "host/inference/onnx_session.h"

namespace host {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(TensorBytesTest, CountsBytesOrSaysWhyNot) {
  struct Case {
    std::vector<std::int64_t> shape;
    std::size_t elementSize;
    std::size_t bytes;
    const char* error;
  };
  const Case cases[] = {
      {{1, 3, 48, 320}, 4, 184320, ""},
      {{7}, 1, 7, ""},
      {{2, 3}, 8, 48, ""},
      {{}, 4, 0, "shape must not be empty."},
      {{2, 0, 3}, 4, 0, "shape dimensions must be positive."},
      {{2, -1}, 4, 0, "shape dimensions must be positive."},
      {{kMax, kMax}, 1, 0, "shape element count overflows size_t."},
      // The first dimension below 1 wins over a later overflow, and the reverse.
      {{0, kMax, kMax}, 1, 0, "shape dimensions must be positive."},
      {{kMax, kMax, 0}, 1, 0, "shape element count overflows size_t."},
      {{kMax, 2}, 1, static_cast<std::size_t>(kMax) * 2, ""},
      {{kMax, 2}, 4, 0, "tensor byte count overflows size_t."},
      {{kMax, 3}, 1, 0, "shape element count overflows size_t."},
  };
  for (const Case& c : cases) {
    TensorByteCountResult result = tensorByteCount(c.shape, c.elementSize);
    EXPECT_EQ(result.error, c.error) << ::testing::PrintToString(c.shape);
    EXPECT_EQ(result.bytes, c.bytes) << ::testing::PrintToString(c.shape);
  }
}

TEST(TensorBytesTest, ByteLengthMustMatchShape) {
  EXPECT_EQ(checkTensorBytes({1, 3, 48, 320}, 4, 184320), "");
  EXPECT_EQ(checkTensorBytes({1, 3, 48, 320}, 4, 184316), "tensor byte length does not match shape and dtype.");
  EXPECT_EQ(checkTensorBytes({}, 4, 0), "shape must not be empty.");
}

TEST(TensorBytesTest, DtypeNamesAreExact) {
  ASSERT_TRUE(parseTensorDtype("float32"));
  EXPECT_EQ(parseTensorDtype("int64")->elementSize, 8u);
  EXPECT_EQ(parseTensorDtype("bool")->elementType, ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL);
  for (const char* bad : {"Float32", "float", "int32", ""}) EXPECT_FALSE(parseTensorDtype(bad)) << bad;
  EXPECT_FALSE(tensorDtypeOf(ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32));
}

TEST(ThreadCountTest, PlanThreadsWithinProcessorsElseHalf) {
  const common::Json plan64 = {{"cpu_threads", 64}};
  const common::Json plan2 = {{"cpu_threads", 2}};
  const common::Json planDouble = {{"cpu_threads", 2.0}};
  const common::Json planZero = {{"cpu_threads", 0}};
  EXPECT_EQ(intraOpThreadCount(&plan64, 8), 4);
  EXPECT_EQ(intraOpThreadCount(&plan2, 8), 2);
  EXPECT_EQ(intraOpThreadCount(&planDouble, 8), 4);
  EXPECT_EQ(intraOpThreadCount(&planZero, 8), 4);
  EXPECT_EQ(intraOpThreadCount(nullptr, 3), 1);
  EXPECT_EQ(intraOpThreadCount(nullptr, 4), 2);
  EXPECT_EQ(intraOpThreadCount(&plan2, 0), 1);
  const common::Json notMap = common::Json::array({2});
  EXPECT_EQ(intraOpThreadCount(&notMap, 8), 4);
}

}  // namespace
}  // namespace host
