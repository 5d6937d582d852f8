#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Pre-transformed weights of one 3x3 convolution plus the scratch the convolution reuses between runs.
struct WinogradF2x2Plan {
    std::array<std::vector<float>, 16> transformedWeights;
    std::optional<std::array<std::vector<float>, 16>> inputTiles;
    std::optional<std::array<std::vector<float>, 16>> productTiles;
    std::optional<std::vector<float>> paddedBuffer;
    int64_t tileCapacity = 0;
    int64_t outChannels = 0;
    int64_t inChannels = 0;

    std::vector<float>& paddedInput(int64_t channels, int64_t height, int64_t width);
    std::pair<std::array<std::vector<float>, 16>*, std::array<std::vector<float>, 16>*> scratch(
        int64_t inputChannels, int64_t outputChannels, int64_t tiles);
};

WinogradF2x2Plan pretransformWinogradF2x2(const Tensor& weight);

}  // namespace onnxi
