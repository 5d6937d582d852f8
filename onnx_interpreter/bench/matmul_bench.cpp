#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "onnx_interpreter/kernels/attention_ops.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/model/onnx_model.h"
#include "onnx_interpreter/test_support/fixture_models.h"

#ifdef ONNXI_BENCH_OPENBLAS
#include <cblas.h>
extern "C" void openblas_set_num_threads(int);
#endif
#ifdef ONNXI_BENCH_ORT
#include <onnxruntime_c_api.h>
#endif

using namespace onnxi;

namespace {

constexpr int64_t M = 128, K = 384, N = 1536;

std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> d;
    std::vector<float> v(n);
    for (float& x : v)
        x = d(gen);
    return v;
}

void setFlops(benchmark::State& state, double flops)
{
    state.counters["GFLOPS"] = benchmark::Counter(flops / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

// m, k and n: the default product, the text recogniser's widest pointwise convolutions (weights times pixels), and
// the app's small recogniser's commonest products and its last layer (tokens times the dictionary).
void BM_MatmulKernel(benchmark::State& state)
{
    const int64_t m = state.range(0), k = state.range(1), n = state.range(2);
    const auto a = randomValues(m * k, 1), b = randomValues(k * n, 2);
    std::vector<float> c(m * n);
    for (auto _ : state) {
        matmulKernel(a.data(), 0, b.data(), 0, c.data(), 0, m, k, n);
        benchmark::DoNotOptimize(c.data());
    }
    setFlops(state, 2.0 * m * k * n);
}
BENCHMARK(BM_MatmulKernel)->Args({M, K, N})->Args({240, 240, 960})->Args({480, 480, 240})
    ->Args({384, 192, 480})->Args({192, 384, 480})->Args({320, 120, 18710})->Unit(benchmark::kMillisecond);

std::shared_ptr<OnnxModel> matmulModel()
{
    if (!std::getenv("TOLVANE_SOURCE_DIR"))
        setenv("TOLVANE_SOURCE_DIR", TOLVANE_SOURCE_DIR_DEFAULT, 0);
    return OnnxModel::fromBytes(fixtures::fixtureBytes("matmul_384x1536.onnx"));
}

Tensor modelInput()
{
    return Tensor::fromFloat(FloatBuffer(randomValues(M * K, 3)), {1, M, K});
}

void BM_ModelMatMul(benchmark::State& state)
{
    auto model = matmulModel();
    if (state.range(0))
        model->parallelize();
    const std::map<std::string, Tensor> inputs{{"A", modelInput()}};
    for (auto _ : state)
        benchmark::DoNotOptimize(model->run(inputs, {"Y"}));
    setFlops(state, 2.0 * M * K * N);
}
BENCHMARK(BM_ModelMatMul)->ArgName("pool")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultiHeadAttention(benchmark::State& state)
{
    const int64_t S = state.range(0), hidden = 384, heads = 6;
    const auto mk = [&](unsigned seed) {
        return Tensor::fromFloat(FloatBuffer(randomValues(S * hidden, seed)), {1, S, hidden});
    };
    const Tensor q = mk(4), k = mk(5), v = mk(6);
    for (auto _ : state)
        benchmark::DoNotOptimize(opMultiHeadAttention(q, k, v, std::nullopt, heads, std::nullopt));
}
BENCHMARK(BM_MultiHeadAttention)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_GroupQueryAttentionStep(benchmark::State& state)
{
    const int64_t P = state.range(0), N = 8, KN = 2, H = 64;
    const Tensor q = Tensor::fromFloat(FloatBuffer(randomValues(N * H, 7)), {1, 1, N * H});
    const Tensor k = Tensor::fromFloat(FloatBuffer(randomValues(KN * H, 8)), {1, 1, KN * H});
    const Tensor pk = Tensor::fromFloat(FloatBuffer(randomValues(KN * P * H, 9)), {1, KN, P, H});
    const Tensor cosC = Tensor::filledFloat({P + 1, H / 2}, 1), sinC = Tensor::filledFloat({P + 1, H / 2}, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(opGroupQueryAttention(q, k, k, std::nullopt, cosC, sinC, true, false, N, KN, pk, pk,
                                                       std::nullopt, 0, -1));
}
BENCHMARK(BM_GroupQueryAttentionStep)->Arg(256)->Unit(benchmark::kMicrosecond);

#ifdef ONNXI_BENCH_OPENBLAS
void BM_OpenBlasSgemm(benchmark::State& state)
{
    openblas_set_num_threads(static_cast<int>(state.range(0)));
    const auto a = randomValues(M * K, 1), b = randomValues(K * N, 2);
    std::vector<float> c(M * N);
    for (auto _ : state) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, M, N, K, 1.0f, a.data(), K, b.data(), N, 0.0f,
                    c.data(), N);
        benchmark::DoNotOptimize(c.data());
    }
    setFlops(state, 2.0 * M * K * N);
}
BENCHMARK(BM_OpenBlasSgemm)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef ONNXI_BENCH_ORT
void check(const OrtApi* api, OrtStatus* s)
{
    if (s) {
        const std::string msg = api->GetErrorMessage(s);
        api->ReleaseStatus(s);
        throw std::runtime_error(msg);
    }
}

void BM_OnnxRuntimeMatMul(benchmark::State& state)
{
    const OrtApi* api = OrtGetApiBase()->GetApi(22);
    OrtEnv* env = nullptr;
    check(api, api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "bench", &env));
    OrtSessionOptions* opts = nullptr;
    check(api, api->CreateSessionOptions(&opts));
    check(api, api->SetIntraOpNumThreads(opts, static_cast<int>(state.range(0))));
    const std::string bytes = fixtures::fixtureBytes("matmul_384x1536.onnx");
    OrtSession* session = nullptr;
    check(api, api->CreateSessionFromArray(env, bytes.data(), bytes.size(), opts, &session));
    OrtMemoryInfo* mem = nullptr;
    check(api, api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &mem));
    auto a = randomValues(M * K, 3);
    const int64_t shape[3] = {1, M, K};
    OrtValue* input = nullptr;
    check(api, api->CreateTensorWithDataAsOrtValue(mem, a.data(), a.size() * 4, shape, 3,
                                                   ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input));
    const char* inNames[] = {"A"};
    const char* outNames[] = {"Y"};
    for (auto _ : state) {
        OrtValue* out = nullptr;
        check(api, api->Run(session, nullptr, inNames, &input, 1, outNames, 1, &out));
        api->ReleaseValue(out);
    }
    setFlops(state, 2.0 * M * K * N);
    api->ReleaseValue(input);
    api->ReleaseMemoryInfo(mem);
    api->ReleaseSession(session);
    api->ReleaseSessionOptions(opts);
    api->ReleaseEnv(env);
}
BENCHMARK(BM_OnnxRuntimeMatMul)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
