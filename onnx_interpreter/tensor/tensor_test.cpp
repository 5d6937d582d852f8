#include "onnx_interpreter/tensor/tensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "onnx_interpreter/tensor/float16.h"

using namespace onnxi;

namespace {

Tensor floats(std::vector<float> v, Shape s) { return Tensor::fromFloat(FloatBuffer(std::move(v)), std::move(s)); }

}  // namespace

TEST(Tensor, ScalarAndEmptyShapes)
{
    const Tensor s = Tensor::scalarInt(3);
    EXPECT_EQ(s.rank(), 0);
    EXPECT_EQ(s.length(), 1);
    EXPECT_TRUE(s.strides().empty());
    const Tensor e = Tensor::zerosFloat({2, 0, 3});
    EXPECT_EQ(e.length(), 0);
    EXPECT_EQ(e.strides(), (Shape{0, 3, 1}));
    EXPECT_EQ(floats({1, 2}, {2}).toString(), "Tensor(DType.float32, shape=[2])");
    EXPECT_EQ((TensorSpec{"input_ids", {-1, -1}, 7}.toString()), "TensorSpec(input_ids, shape=[-1, -1], elemType=7)");
}

TEST(Tensor, ConstructionChecksTheBufferLength)
{
    EXPECT_THROW(floats({1, 2, 3}, {2, 2}), ArgumentError);
    EXPECT_THROW(floats({1, 2, 3, 4}, {2, 2}).reshape({3}), ArgumentError);
    EXPECT_THROW(floats({1, 2, 3, 4}, {2, 2}).reshape({-1, -1}), ArgumentError);
}

TEST(Tensor, ReshapeSharesTheBufferAndResolvesZeroAndMinusOne)
{
    const Tensor t = floats({1, 2, 3, 4, 5, 6}, {2, 3});
    Tensor flat = t.reshape({-1});
    EXPECT_EQ(flat.shape, Shape{6});
    flat.floatData[0] = 42;
    EXPECT_EQ(t.floatData[0], 42);
    EXPECT_EQ(t.reshape({0, -1}).shape, (Shape{2, 3}));
    EXPECT_EQ(Tensor::zerosFloat({2, 3, 4}).reshape({1, 0, -1}).shape, (Shape{1, 3, 8}));
    EXPECT_EQ(Tensor::zerosFloat({0, 5}).reshape({0, -1}).shape, (Shape{0, 0}));
}

TEST(Tensor, ConversionsFollowFloatToInt)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Tensor t = floats({2.7f, -2.7f, NAN, float(inf), float(-inf)}, {5});
    const std::vector<int64_t> want{2, -2, 0, std::numeric_limits<int64_t>::max(),
                                    std::numeric_limits<int64_t>::min()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.getI(i), want[static_cast<size_t>(i)]);
    EXPECT_EQ(Tensor::fromUint8(Uint8Buffer(std::vector<uint8_t>{255}), {1}).asIntList()[0], 255);
    EXPECT_EQ(Tensor::fromInt8(Int8Buffer(std::vector<int8_t>{-1}), {1}).asIntList()[0], -1);
    EXPECT_EQ(Tensor::fromInt64(Int64Buffer(std::vector<int64_t>{16777217}), {1}).asFloatList()[0], 16777216.0f);
    EXPECT_THROW(t.intData(), StateError);
}

TEST(Tensor, ConversionsWithoutWorkShareTheBuffer)
{
    const Tensor f = floats({1, 2}, {2});
    EXPECT_TRUE(f.asFloatList().sameStorage(f.floatData));
    const Tensor i = Tensor::scalarInt(5);
    EXPECT_TRUE(i.asIntList().sameStorage(i.int64Data));
}

TEST(Float16, WideningAndRounding)
{
    EXPECT_EQ(halfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(halfToFloat(0xC000), -2.0f);
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(halfToFloat(0x7C00)));
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_TRUE(std::isinf(roundToHalf(65520.0f)));
    EXPECT_EQ(roundToHalf(65504.0f), 65504.0f);
    EXPECT_EQ(roundToHalf(1.0f / 3), 0.333251953125f);
    EXPECT_EQ(roundToHalf(std::ldexp(1.0f, -25)), 0.0f);
    EXPECT_EQ(roundToHalf(3 * std::ldexp(1.0f, -26)), std::ldexp(1.0f, -24));
}

namespace {

TEST(BlockCache, LargeBuffersComeBackZeroedFromTheActiveCacheOnly)
{
    const int64_t n = static_cast<int64_t>(onnxi::kMinCachedBlock);  // floats: four times the threshold in bytes
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    auto cache = std::make_shared<onnxi::BlockCache>();
    const float* first = nullptr;
    {
        const onnxi::BlockCacheScope scope(cache.get());
        {
            onnxi::FloatBuffer b(n);
            first = b.data();
            std::fill(b.begin(), b.end(), 7.0f);
        }
        EXPECT_GE(cache->heldBytes(), bytes);
        onnxi::FloatBuffer again(n);
        EXPECT_EQ(again.data(), first);
        EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](float v) { return v == 0.0f; }));
    }
    cache->trim();
    EXPECT_EQ(cache->heldBytes(), 0u);
    {
        onnxi::FloatBuffer outside(n);  // no active cache: straight from the system and back
    }
    EXPECT_EQ(cache->heldBytes(), 0u);
}

TEST(BlockCache, BlocksReleasedAfterCloseAreFreed)
{
    auto cache = std::make_shared<onnxi::BlockCache>();
    std::optional<onnxi::FloatBuffer> kept;
    {
        const onnxi::BlockCacheScope scope(cache.get());
        onnxi::FloatBuffer dropped(static_cast<int64_t>(onnxi::kMinCachedBlock));
        kept.emplace(static_cast<int64_t>(onnxi::kMinCachedBlock));
    }
    EXPECT_GT(cache->heldBytes(), 0u);
    const std::weak_ptr<onnxi::BlockCache> watch = cache;
    cache->close();
    cache.reset();
    EXPECT_FALSE(watch.expired());  // the kept buffer holds it
    EXPECT_EQ(watch.lock()->heldBytes(), 0u);
    kept.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
