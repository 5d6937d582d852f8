#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Pre-transformed weights of one 3x3 convolution plus the scratch the convolution reuses between runs.
struct WinogradF2x2Plan {
    using TileSet = std::array<std::vector<float>, 16>;
    // The scratch of one thread: set i belongs to parallel participant i (parallelParticipant).
    struct Scratch {
        std::optional<TileSet> inputTiles;
        std::optional<TileSet> productTiles;
        std::optional<std::vector<float>> paddedBuffer;
        int64_t tileCapacity = 0;

        // At least channels x height x width values; the caller writes every value it reads.
        std::vector<float>& paddedInput(int64_t channels, int64_t height, int64_t width);
        std::pair<TileSet*, TileSet*> tiles(int64_t inputChannels, int64_t outputChannels, int64_t count);
    };

    std::array<std::vector<float>, 16> transformedWeights;
    std::deque<Scratch> scratchSets;  // grown before a loop, so sets never move while threads use them
    int64_t outChannels = 0;
    int64_t inChannels = 0;
};

WinogradF2x2Plan pretransformWinogradF2x2(const Tensor& weight);

}  // namespace onnxi
