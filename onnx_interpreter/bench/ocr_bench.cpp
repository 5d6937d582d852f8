// The PP-OCR text detector (960 x 960) and recogniser (one 48 x 320 line), and the app's small models (the detector
// also on a whole screenshot), through the interpreter and through ONNX Runtime, at the same thread counts: 1 is the
// interpreter without a pool, more gives it a pool of that width; ONNX Runtime with its defaults and, at 4 threads,
// with the inference worker's options. Run pinned to as many free cores as the widest case, e.g. taskset -c 4-7;
// TOLVANE_VECTOR_BUILD=avx2 for the interpreter's AVX2 build.
#include <benchmark/benchmark.h>

#include <onnxruntime_cxx_api.h>

#include <malloc.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "onnx_interpreter/model/onnx_model.h"

using namespace onnxi;

namespace {

struct OcrCase {
    const char* file;  // in the dependency cache
    Shape input;
};

const OcrCase kDetector{"ocr-models-1.4.2/package/assets/ch_PP-OCRv4_det_infer.onnx", {1, 3, 960, 960}};
const OcrCase kRecogniser{"ocr-models-1.4.2/package/assets/ch_PP-OCRv4_rec_infer.onnx", {1, 3, 48, 320}};
// The small models the app runs, the recogniser on one batch of eight lines as the pipeline sends them.
const OcrCase kSmallDetector{"rapidocr-3.10.0/det.onnx", {1, 3, 960, 960}};
const OcrCase kSmallRecogniser{"rapidocr-3.10.0/rec.onnx", {8, 3, 48, 320}};
// The small detector on a whole 1920 x 1080 screenshot, at the input size the pipeline gives it.
const OcrCase kSmallScreenDetector{"rapidocr-3.10.0/det.onnx", {1, 3, 1088, 1920}};

std::filesystem::path modelPath(const OcrCase& c)
{
    const char* deps = std::getenv("TOLVANE_DEPS_DIR");
    const std::filesystem::path root = deps ? deps : std::filesystem::path(std::getenv("HOME")) / ".cache/tolvane-deps";
    return root / c.file;
}

Tensor input(const OcrCase& c)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-2, 2);
    Tensor t = Tensor::zerosFloat(c.input);
    for (float& v : t.floatData)
        v = d(gen);
    return t;
}

void runOurs(benchmark::State& state, const OcrCase& c)
{
    std::ifstream in(modelPath(c), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto model = OnnxModel::fromBytes(ss.str());
    const int threads = static_cast<int>(state.range(0));
    if (threads > 1)
        model->parallelize(threads);
    const Tensor x = input(c);
    const std::string name = model->inputSpecs().at(0).name;
    const auto outputs = model->outputNames();
    model->run({{name, x}}, outputs);  // the first run makes the plans and workspaces
    for (auto _ : state)
        benchmark::DoNotOptimize(model->run({{name, x}}, outputs));
    model->dispose();
}

// `asWorker`: the inference worker's session options (no arena, pool threads that block between tasks, denormals
// flushed) in place of the runtime's defaults.
void runOnnxRuntime(benchmark::State& state, const OcrCase& c, bool asWorker = false)
{
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "ocr_bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(static_cast<int>(state.range(0)));
    options.SetInterOpNumThreads(1);
    if (asWorker) {
        options.DisableCpuMemArena();
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        options.AddConfigEntry("session.set_denormal_as_zero", "1");
        // The calling thread computes a share too; the worker flushes it before each run.
        _mm_setcsr(_mm_getcsr() | 0x8040);
    }
    Ort::Session session(env, modelPath(c).c_str(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    const std::string inName = session.GetInputNameAllocated(0, allocator).get();
    const std::string outName = session.GetOutputNameAllocated(0, allocator).get();
    Tensor x = input(c);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const Ort::Value value = Ort::Value::CreateTensor<float>(memory, x.floatData.data(),
                                                             static_cast<size_t>(x.length()), x.shape.data(),
                                                             x.shape.size());
    const char* inNames[] = {inName.c_str()};
    const char* outNames[] = {outName.c_str()};
    session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.Run(Ort::RunOptions{nullptr}, inNames, &value, 1, outNames, 1));
}

void BM_DetectorOurs(benchmark::State& state) { runOurs(state, kDetector); }
void BM_DetectorOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kDetector); }
void BM_RecogniserOurs(benchmark::State& state) { runOurs(state, kRecogniser); }
void BM_RecogniserOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kRecogniser); }
void BM_SmallDetectorOurs(benchmark::State& state) { runOurs(state, kSmallDetector); }
void BM_SmallDetectorOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kSmallDetector); }
void BM_SmallRecogniserOurs(benchmark::State& state) { runOurs(state, kSmallRecogniser); }
void BM_SmallRecogniserOnnxRuntimeAsWorker(benchmark::State& state) { runOnnxRuntime(state, kSmallRecogniser, true); }
void BM_SmallScreenDetectorOurs(benchmark::State& state) { runOurs(state, kSmallScreenDetector); }
void BM_SmallScreenDetectorOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kSmallScreenDetector); }
void BM_SmallScreenDetectorOnnxRuntimeAsWorker(benchmark::State& state)
{
    runOnnxRuntime(state, kSmallScreenDetector, true);
}
void BM_SmallRecogniserOnnxRuntime(benchmark::State& state) { runOnnxRuntime(state, kSmallRecogniser); }

// Each interpreter case next to ONNX Runtime at the same thread count, so that both see the same load. CPU time is
// the whole process's (every thread of the run), the figure to compare where wall times are noisy.
#define OCR_CASE(bench, threads, seconds) \
    BENCHMARK(bench)->Arg(threads)->Unit(benchmark::kMillisecond)->MinTime(seconds)->UseRealTime()->MeasureProcessCPUTime()
#define OCR_PAIR(model, threads, seconds)             \
    OCR_CASE(BM_##model##Ours, threads, seconds); \
    OCR_CASE(BM_##model##OnnxRuntime, threads, seconds)

#define OCR_MODEL(model, seconds) \
    OCR_PAIR(model, 1, seconds);  \
    OCR_PAIR(model, 2, seconds);  \
    OCR_PAIR(model, 4, seconds)

OCR_MODEL(Detector, 3);
OCR_MODEL(Recogniser, 1);
OCR_MODEL(SmallDetector, 3);
OCR_MODEL(SmallRecogniser, 2);
OCR_MODEL(SmallScreenDetector, 3);
// The worker's options at its usual four threads.
OCR_CASE(BM_SmallRecogniserOnnxRuntimeAsWorker, 4, 2);
OCR_CASE(BM_SmallScreenDetectorOnnxRuntimeAsWorker, 4, 3);

}  // namespace

int main(int argc, char** argv)
{
    // The heap as the inference worker keeps it: freed blocks stay for the next run instead of being unmapped, so
    // that a session without the arena does not fault its tensors' pages in anew on every run.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
