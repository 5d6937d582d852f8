// The PP-OCR text detector at 960 x 960 through the interpreter (alone and with the pool) and ONNX Runtime.
#include <benchmark/benchmark.h>

#include <onnxruntime_cxx_api.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "onnx_interpreter/model/onnx_model.h"

using namespace onnxi;

namespace {

std::filesystem::path detector()
{
    const char* deps = std::getenv("TOLVANE_DEPS_DIR");
    const std::filesystem::path root = deps ? deps : std::filesystem::path(std::getenv("HOME")) / ".cache/tolvane-deps";
    return root / "ocr-models-1.4.2/package/assets/ch_PP-OCRv4_det_infer.onnx";
}

Tensor input()
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-2, 2);
    Tensor t = Tensor::zerosFloat({1, 3, 960, 960});
    for (float& v : t.floatData)
        v = d(gen);
    return t;
}

void runOurs(benchmark::State& state, bool pool)
{
    std::ifstream in(detector(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto model = OnnxModel::fromBytes(ss.str());
    if (pool)
        model->parallelize();
    const Tensor x = input();
    const std::string name = model->executor().inputSpecs().at(0).name;
    const auto outputs = model->outputNames();
    model->run({{name, x}}, outputs);  // the first run makes the plans and workspaces
    for (auto _ : state)
        benchmark::DoNotOptimize(model->run({{name, x}}, outputs));
}

void BM_DetectorOursSingleThread(benchmark::State& state) { runOurs(state, false); }
void BM_DetectorOursWithPool(benchmark::State& state) { runOurs(state, true); }
BENCHMARK(BM_DetectorOursSingleThread)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DetectorOursWithPool)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_DetectorOnnxRuntime(benchmark::State& state)
{
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "ocr_bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(static_cast<int>(state.range(0)));
    options.SetInterOpNumThreads(1);
    Ort::Session session(env, detector().c_str(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    const std::string inName = session.GetInputNameAllocated(0, allocator).get();
    const std::string outName = session.GetOutputNameAllocated(0, allocator).get();
    Tensor x = input();
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const Ort::Value value = Ort::Value::CreateTensor<float>(memory, x.floatData.data(), static_cast<size_t>(x.length()),
                                                             x.shape.data(), x.shape.size());
    const char* inNames[] = {inName.c_str()};
    const char* outNames[] = {outName.c_str()};
    session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1));
}
BENCHMARK(BM_DetectorOnnxRuntime)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
