#include <gtest/gtest.h>

#include "onnx_interpreter/kernels/stft_ops.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

TEST(STFT, FramesBinsAndWindows)
{
    struct Case {
        const char* what;
        Tensor signal;
        int64_t step;
        std::optional<Tensor> window;
        std::optional<int64_t> frameLength;
        bool onesided;
        Shape shape;
        std::vector<double> want;  // re, im pairs
    };
    const std::vector<Case> cases = {
        {"an impulse is flat", F({1, 0, 0, 0}, {1, 4}), 1, std::nullopt, 4, true, {1, 1, 3, 2}, {1, 0, 1, 0, 1, 0}},
        {"ones put everything in bin 0", F({1, 1, 1, 1}, {1, 4, 1}), 1, std::nullopt, 4, true, {1, 1, 3, 2},
         {4, 0, 0, 0, 0, 0}},
        {"a cosine of period 4 lands in bin 1", F({1, 0, -1, 0}, {1, 4}), 1, std::nullopt, 4, true, {1, 1, 3, 2},
         {0, 0, 2, 0, 0, 0}},
        {"two-sided bin 3 is the conjugate of bin 1", F({0, 1, 0, 0}, {1, 4}), 1, std::nullopt, 4, false,
         {1, 1, 4, 2}, {1, 0, 0, -1, -1, 0, 0, 1}},
        {"a window of zeros gives zeros", F({1, 2, 3, 4}, {1, 4}), 1, F({0, 0, 0, 0}), std::nullopt, true,
         {1, 1, 3, 2}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Tensor y = opSTFT(c.signal, c.step, c.window, c.frameLength, c.onesided);
        ASSERT_EQ(y.shape, c.shape) << c.what;
        for (int64_t i = 0; i < y.length(); ++i)
            EXPECT_NEAR(y.getD(i), c.want[i], 1e-6) << c.what << ", element " << i;
    }
}

TEST(STFT, FrameCountAndLengthFromTheWindow)
{
    Tensor ramp = Tensor::zerosFloat({1, 10});
    for (int64_t i = 0; i < 10; ++i)
        ramp.floatData[i] = static_cast<float>(i);
    const Tensor y = opSTFT(ramp, 3, std::nullopt, 4, true);
    ASSERT_EQ(y.shape, (Shape{1, 3, 3, 2}));
    // Bin 0 of the frames starting at 0, 3 and 6.
    EXPECT_EQ(y.getD(0), 6);
    EXPECT_EQ(y.getD(6), 18);
    EXPECT_EQ(y.getD(12), 30);
    EXPECT_EQ(opSTFT(ramp, 1, Tensor::filledFloat({8}, 1), std::nullopt, true).shape, (Shape{1, 3, 5, 2}));
}

TEST(STFT, RejectsBadSteps)
{
    const Tensor s = F({1, 2, 3, 4}, {1, 4});
    EXPECT_THROW(opSTFT(s, 0, std::nullopt, 4, true), ArgumentError);
    EXPECT_THROW(opSTFT(s, 1, std::nullopt, std::nullopt, true), ArgumentError);
    EXPECT_THROW(opSTFT(s, 1, std::nullopt, 5, true), ArgumentError);
    EXPECT_THROW(opSTFT(s, 1, F({1, 1}), 4, true), ArgumentError);
    EXPECT_THROW(opSTFT(F({1, 2, 3, 4}, {1, 2, 2}), 1, std::nullopt, 2, true), UnsupportedError);
}

}  // namespace
