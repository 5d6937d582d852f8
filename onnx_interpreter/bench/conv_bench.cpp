#include <benchmark/benchmark.h>

#include <random>

#include "onnx_interpreter/kernels/conv_ops.h"

using namespace onnxi;

namespace {

Tensor randomTensor(Shape s, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    FloatBuffer b(shapeProduct(s));
    for (float& x : b)
        x = d(gen);
    return Tensor::fromFloat(b, std::move(s));
}

// Shapes of the kind a mobile text detector runs at 480 x 480 input resolution.
void BM_ConvWinograd(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 32, 120, 120}, 1), w = randomTensor({32, 32, 3, 3}, 2);
    WinogradF2x2Plan plan = pretransformWinogradF2x2(w);
    ConvScratch scratch;
    scratch.winogradPlan = &plan;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch));
}
BENCHMARK(BM_ConvWinograd)->Unit(benchmark::kMillisecond);

void BM_ConvIm2colSameShape(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 32, 120, 120}, 1), w = randomTensor({32, 32, 3, 3}, 2);
    std::vector<float> workspace;
    ConvScratch scratch;
    scratch.workspace = &workspace;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, std::nullopt, scratch));
}
BENCHMARK(BM_ConvIm2colSameShape)->Unit(benchmark::kMillisecond);

void BM_ConvIm2colStem(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 3, 480, 480}, 3), w = randomTensor({16, 3, 3, 3}, 4);
    std::vector<float> workspace;
    ConvScratch scratch;
    scratch.workspace = &workspace;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, IntVector{1, 1, 1, 1}, IntVector{2, 2}, scratch));
}
BENCHMARK(BM_ConvIm2colStem)->Unit(benchmark::kMillisecond);

void BM_ConvDepthwise(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 96, 120, 120}, 5), w = randomTensor({96, 1, 3, 3}, 6);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 96, IntVector{1, 1, 1, 1}, std::nullopt));
}
BENCHMARK(BM_ConvDepthwise)->Unit(benchmark::kMillisecond);

void BM_ConvPointwise(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 96, 120, 120}, 7), w = randomTensor({32, 96, 1, 1}, 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, std::nullopt, std::nullopt));
}
BENCHMARK(BM_ConvPointwise)->Unit(benchmark::kMillisecond);

// The squeeze-and-excitation product of a text recogniser: one pixel, many channels.
void BM_ConvOnePixel(benchmark::State& state)
{
    const Tensor x = randomTensor({1, 480, 1, 1}, 9), w = randomTensor({120, 480, 1, 1}, 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, 1, std::nullopt, std::nullopt));
}
BENCHMARK(BM_ConvOnePixel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
