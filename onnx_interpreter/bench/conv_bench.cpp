// The convolution paths of the interpreter next to ONNX Runtime on the same node (the same shapes and attributes,
// one Conv in a model), at 1, 2 and 4 threads: the interpreter's pool of that width, ONNX Runtime's intra-op
// threads. Run pinned to as many free cores as the widest case, e.g. taskset -c 4-7.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/pool/parallel_for.h"
#include "onnx_interpreter/tensor/block_cache.h"
#include "onnx_interpreter/test_support/fixture_models.h"

#ifdef ONNXI_BENCH_ORT
#include <onnxruntime_cxx_api.h>
#endif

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

// One case: the kernel's input and weight shapes, group, pads and strides; `fixture` is the same Conv as a model
// (tools/onnx_fixtures/make_interpreter_fixtures.py), none for the cases only the interpreter runs.
struct ConvCase {
    const char* fixture;
    Shape x, w;
    int64_t group;
    std::optional<IntVector> pads, strides;
};

// Shapes of the kind a mobile text detector runs at 480 x 480 input resolution, and the squeeze-and-excitation
// product of a text recogniser (one pixel, many channels).
const ConvCase kSameShape{"conv_32x32_3x3.onnx", {1, 32, 120, 120}, {32, 32, 3, 3}, 1, IntVector{1, 1, 1, 1}, {}};
const ConvCase kStem{"conv_stem_3x16_s2.onnx", {1, 3, 480, 480}, {16, 3, 3, 3}, 1, IntVector{1, 1, 1, 1},
                     IntVector{2, 2}};
const ConvCase kDepthwise{"conv_depthwise_96.onnx", {1, 96, 120, 120}, {96, 1, 3, 3}, 96, IntVector{1, 1, 1, 1}, {}};
const ConvCase kPointwise{"conv_pointwise_96x32.onnx", {1, 96, 120, 120}, {32, 96, 1, 1}, 1, {}, {}};
const ConvCase kOnePixel{"conv_one_pixel_480x120.onnx", {1, 480, 1, 1}, {120, 480, 1, 1}, 1, {}, {}};
// The text recogniser's own shapes (PP-OCRv6 small, a batch of eight 48 x 320 lines): depthwise 3 x 3 on 12, 6
// and 3 rows of 80 columns, one with a row stride of 2, an odd line width, and its widest pointwise products.
const ConvCase kRecDepthwise12{nullptr, {8, 96, 12, 80}, {96, 1, 3, 3}, 96, IntVector{1, 1, 1, 1}, {}};
const ConvCase kRecDepthwise6{nullptr, {8, 192, 6, 80}, {192, 1, 3, 3}, 192, IntVector{1, 1, 1, 1}, {}};
const ConvCase kRecDepthwise3{nullptr, {8, 384, 3, 80}, {384, 1, 3, 3}, 384, IntVector{1, 1, 1, 1}, {}};
const ConvCase kRecDepthwiseStride{nullptr, {8, 192, 6, 80}, {192, 1, 3, 3}, 192, IntVector{1, 1, 1, 1},
                                   IntVector{2, 1}};
const ConvCase kRecDepthwiseOdd{nullptr, {8, 192, 6, 37}, {192, 1, 3, 3}, 192, IntVector{1, 1, 1, 1}, {}};
// The 5 x 5 depthwise of PP-OCRv4's recogniser on one line (48 x 320).
const ConvCase kRecDepthwise5x5{nullptr, {1, 240, 12, 80}, {240, 1, 5, 5}, 240, IntVector{2, 2, 2, 2}, {}};
// The app's small detector (PP-OCRv6 small, 960 x 960): its stride-2 3 x 3 with few outputs, its 7 x 7 depthwise
// and its 2 x 2 stem convolution.
const ConvCase kDetStride2{nullptr, {1, 48, 480, 480}, {24, 48, 3, 3}, 1, IntVector{1, 1, 1, 1}, IntVector{2, 2}};
const ConvCase kDetDepthwise7{nullptr, {1, 96, 240, 240}, {96, 1, 7, 7}, 96, IntVector{3, 3, 3, 3}, {}};
const ConvCase kDetTwoByTwo{nullptr, {1, 24, 480, 480}, {12, 24, 2, 2}, 1, {}, {}};
// The detector's stem and its 3 x 3 to 24 outputs, the recogniser's stride-2 3 x 3 with few outputs.
const ConvCase kDetStem{nullptr, {1, 3, 960, 960}, {24, 3, 3, 3}, 1, IntVector{1, 1, 1, 1}, IntVector{2, 2}};
const ConvCase kDetFewOutputs{nullptr, {1, 96, 240, 240}, {24, 96, 3, 3}, 1, IntVector{1, 1, 1, 1}, {}};
const ConvCase kRecStride2{nullptr, {8, 96, 24, 160}, {48, 96, 3, 3}, 1, IntVector{1, 1, 1, 1}, IntVector{2, 2}};
const ConvCase kRecPointwise6{nullptr, {8, 192, 6, 80}, {384, 192, 1, 1}, 1, {}, {}};
const ConvCase kRecPointwise3{nullptr, {8, 384, 3, 80}, {768, 384, 1, 1}, 1, {}, {}};

// The interpreter's kernel with a pool of state.range(0) threads (1: no loop helpers); `winograd` gives it the
// pretransformed weight, as the executor does for a constant 3x3 kernel. Large outputs come from a block cache,
// as in a run of a model: fresh pages would cost a fault each.
void runOurs(benchmark::State& state, const ConvCase& c, bool winograd = false)
{
    const Tensor x = randomTensor(c.x, 1), w = randomTensor(c.w, 2);
    const auto pool = GemmPool::spawn({}, static_cast<int>(state.range(0)));
    const auto cache = std::make_shared<BlockCache>();
    const BlockCacheScope cacheScope(cache.get());
    const ParallelScope parallel(pool.get());
    std::optional<WinogradF2x2Plan> plan;
    std::vector<float> workspace;
    ConvScratch scratch;
    scratch.workspace = &workspace;
    if (winograd) {
        plan = pretransformWinogradF2x2(w);
        scratch.winogradPlan = &*plan;
    }
    // As the executor does for a constant 1 x 1 weight and a one-pixel input.
    Tensor transposed;
    if (c.group == 1 && c.w[2] * c.w[3] == 1 && c.x[2] * c.x[3] == 1) {
        Tensor matrix = w;
        matrix.shape = {c.w[0], c.w[1]};
        transposed = opTranspose(matrix, {1, 0});
        scratch.transposedPointWeight = &transposed;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(opConv(x, w, std::nullopt, "NOTSET", std::nullopt, c.group, c.pads, c.strides,
                                        scratch));
    pool->dispose();
}

#ifdef ONNXI_BENCH_ORT
void runOnnxRuntime(benchmark::State& state, const ConvCase& c)
{
    if (!std::getenv("TOLVANE_SOURCE_DIR"))
        setenv("TOLVANE_SOURCE_DIR", TOLVANE_SOURCE_DIR_DEFAULT, 0);
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "conv_bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(static_cast<int>(state.range(0)));
    options.SetInterOpNumThreads(1);
    const std::string bytes = fixtures::fixtureBytes(c.fixture);
    Ort::Session session(env, bytes.data(), bytes.size(), options);
    Tensor x = randomTensor(c.x, 1);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const Ort::Value value = Ort::Value::CreateTensor<float>(memory, x.floatData.data(),
                                                             static_cast<size_t>(x.length()), x.shape.data(),
                                                             x.shape.size());
    const char* inNames[] = {"X"};
    const char* outNames[] = {"Y"};
    session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1);  // the first run makes the plans
    for (auto _ : state)
        benchmark::DoNotOptimize(session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1));
}
#else
void runOnnxRuntime(benchmark::State& state, const ConvCase&) { state.SkipWithError("built without ONNX Runtime"); }
#endif

void BM_ConvWinograd(benchmark::State& state) { runOurs(state, kSameShape, true); }
void BM_ConvIm2colSameShape(benchmark::State& state) { runOurs(state, kSameShape); }
void BM_ConvSameShapeOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kSameShape); }
void BM_ConvIm2colStem(benchmark::State& state) { runOurs(state, kStem); }
void BM_ConvStemOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kStem); }
void BM_ConvDepthwise(benchmark::State& state) { runOurs(state, kDepthwise); }
void BM_ConvDepthwiseOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kDepthwise); }
void BM_ConvPointwise(benchmark::State& state) { runOurs(state, kPointwise); }
void BM_ConvPointwiseOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kPointwise); }
void BM_ConvOnePixel(benchmark::State& state) { runOurs(state, kOnePixel); }
void BM_ConvOnePixelOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kOnePixel); }

void BM_RecDepthwise12(benchmark::State& state) { runOurs(state, kRecDepthwise12); }
void BM_RecDepthwise6(benchmark::State& state) { runOurs(state, kRecDepthwise6); }
void BM_RecDepthwise3(benchmark::State& state) { runOurs(state, kRecDepthwise3); }
void BM_RecDepthwiseStride(benchmark::State& state) { runOurs(state, kRecDepthwiseStride); }
void BM_RecDepthwiseOdd(benchmark::State& state) { runOurs(state, kRecDepthwiseOdd); }
void BM_RecDepthwise5x5(benchmark::State& state) { runOurs(state, kRecDepthwise5x5); }
void BM_DetStride2(benchmark::State& state) { runOurs(state, kDetStride2); }
void BM_DetDepthwise7(benchmark::State& state) { runOurs(state, kDetDepthwise7); }
void BM_DetTwoByTwo(benchmark::State& state) { runOurs(state, kDetTwoByTwo); }
void BM_DetStem(benchmark::State& state) { runOurs(state, kDetStem); }
void BM_DetFewOutputs(benchmark::State& state) { runOurs(state, kDetFewOutputs); }
void BM_DetFewOutputsWinograd(benchmark::State& state) { runOurs(state, kDetFewOutputs, true); }
void BM_RecStride2(benchmark::State& state) { runOurs(state, kRecStride2); }
void BM_RecPointwise6(benchmark::State& state) { runOurs(state, kRecPointwise6); }
void BM_RecPointwise3(benchmark::State& state) { runOurs(state, kRecPointwise3); }

// Each interpreter case beside ONNX Runtime at the same thread count, so that both see the same load. CPU time is
// the whole process's (every thread of the run), the figure to compare where wall times are noisy.
#define CONV_CASE(name, unit) \
    BENCHMARK(name)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(unit)->UseRealTime()->MeasureProcessCPUTime()
CONV_CASE(BM_ConvWinograd, benchmark::kMillisecond);
CONV_CASE(BM_ConvIm2colSameShape, benchmark::kMillisecond);
CONV_CASE(BM_ConvSameShapeOnnxRuntime, benchmark::kMillisecond);
CONV_CASE(BM_ConvIm2colStem, benchmark::kMillisecond);
CONV_CASE(BM_ConvStemOnnxRuntime, benchmark::kMillisecond);
CONV_CASE(BM_ConvDepthwise, benchmark::kMillisecond);
CONV_CASE(BM_ConvDepthwiseOnnxRuntime, benchmark::kMillisecond);
CONV_CASE(BM_ConvPointwise, benchmark::kMillisecond);
CONV_CASE(BM_ConvPointwiseOnnxRuntime, benchmark::kMillisecond);
CONV_CASE(BM_ConvOnePixel, benchmark::kMicrosecond);
CONV_CASE(BM_ConvOnePixelOnnxRuntime, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwise12, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwise6, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwise3, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwiseStride, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwiseOdd, benchmark::kMicrosecond);
CONV_CASE(BM_RecDepthwise5x5, benchmark::kMicrosecond);
CONV_CASE(BM_DetStride2, benchmark::kMillisecond);
CONV_CASE(BM_DetDepthwise7, benchmark::kMillisecond);
CONV_CASE(BM_DetTwoByTwo, benchmark::kMillisecond);
CONV_CASE(BM_DetStem, benchmark::kMillisecond);
CONV_CASE(BM_DetFewOutputs, benchmark::kMillisecond);
CONV_CASE(BM_DetFewOutputsWinograd, benchmark::kMillisecond);
CONV_CASE(BM_RecStride2, benchmark::kMillisecond);
CONV_CASE(BM_RecPointwise6, benchmark::kMicrosecond);
CONV_CASE(BM_RecPointwise3, benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
