#include "onnx_interpreter/kernels/winograd_plan.h"

#include <algorithm>

namespace onnxi {

WinogradF2x2Plan pretransformWinogradF2x2(const Tensor& weight)
{
    if (!weight.isFloat() || weight.rank() != 4 || weight.shape[2] != 3 || weight.shape[3] != 3)
        throw ArgumentError("Winograd plan needs a float32 [O, I, 3, 3] weight, got " + weight.toString());
    static constexpr double G[4][3] = {{1, 0, 0}, {0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0, 0, 1}};
    const int64_t O = weight.shape[0], I = weight.shape[1];
    WinogradF2x2Plan plan;
    plan.outChannels = O;
    plan.inChannels = I;
    for (auto& w : plan.transformedWeights)
        w.assign(static_cast<size_t>(O * I), 0.0f);
    const float* wd = weight.floatData.data();
    for (int64_t o = 0; o < O; ++o)
        for (int64_t i = 0; i < I; ++i) {
            const float* g = wd + (o * I + i) * 9;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) {
                    double u = 0;
                    for (int m = 0; m < 3; ++m)
                        for (int b = 0; b < 3; ++b)
                            u += G[k][m] * g[3 * m + b] * G[l][b];
                    plan.transformedWeights[4 * k + l][static_cast<size_t>(o * I + i)] = static_cast<float>(u);
                }
        }
    return plan;
}

std::vector<float>& WinogradF2x2Plan::Scratch::paddedInput(int64_t channels, int64_t height, int64_t width)
{
    const auto need = static_cast<size_t>(channels * height * width);
    if (!paddedBuffer || paddedBuffer->size() < need)
        paddedBuffer.emplace(need, 0.0f);
    return *paddedBuffer;
}

std::pair<WinogradF2x2Plan::TileSet*, WinogradF2x2Plan::TileSet*> WinogradF2x2Plan::Scratch::tiles(
    int64_t inputChannels, int64_t outputChannels, int64_t count)
{
    if (!inputTiles || tileCapacity < count) {
        tileCapacity = count;
        inputTiles.emplace();
        productTiles.emplace();
        for (auto& t : *inputTiles)
            t.assign(static_cast<size_t>(inputChannels * count), 0.0f);
        for (auto& t : *productTiles)
            t.assign(static_cast<size_t>(outputChannels * count), 0.0f);
    }
    return {&*inputTiles, &*productTiles};
}

}  // namespace onnxi
