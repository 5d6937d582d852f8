// The three OCR models run through the interpreter and through ONNX Runtime on the same rendered text.
#include <gtest/gtest.h>

#include <onnxruntime_cxx_api.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "onnx_interpreter/model/onnx_model.h"

namespace fs = std::filesystem;
using namespace onnxi;

namespace {

fs::path modelDir()
{
    const char* deps = std::getenv("TOLVANE_DEPS_DIR");
    return fs::path(deps ? deps : "") / "ocr-models-1.4.2/package/assets";
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "ocr_models_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

// Dark text on a light background, as a capture of a document line would look.
QImage renderText(int width, int height, const QString& text, int pixelSize)
{
    app();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(245, 243, 238));
    QPainter p(&image);
    QFont font;
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(QColor(20, 20, 30));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter | Qt::TextWordWrap, text);
    return image;
}

// NCHW float input: (value / 255 - mean) / std per channel, RGB order.
Tensor toInput(const QImage& image, const double mean[3], const double stdev[3])
{
    const int64_t h = image.height(), w = image.width();
    Tensor t = Tensor::zerosFloat({1, 3, h, w});
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const QRgb px = image.pixel(static_cast<int>(x), static_cast<int>(y));
            const int rgb[3] = {qRed(px), qGreen(px), qBlue(px)};
            for (int c = 0; c < 3; ++c)
                t.floatData[(c * h + y) * w + x] = static_cast<float>((rgb[c] / 255.0 - mean[c]) / stdev[c]);
        }
    return t;
}

Ort::Env& ortEnv()
{
    static Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "ocr_models_test");
    return env;
}

std::pair<Shape, std::vector<float>> runOrt(const fs::path& path, const Tensor& x)
{
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    Ort::Session session(ortEnv(), path.c_str(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    const std::string inName = session.GetInputNameAllocated(0, allocator).get();
    const std::string outName = session.GetOutputNameAllocated(0, allocator).get();
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const Ort::Value input = Ort::Value::CreateTensor<float>(memory, x.floatData.data(),
                                                             static_cast<size_t>(x.length()), x.shape.data(),
                                                             x.shape.size());
    const char* inNames[] = {inName.c_str()};
    const char* outNames[] = {outName.c_str()};
    std::vector<Ort::Value> out = session.Run(Ort::RunOptions{nullptr}, inNames, &input, 1, outNames, 1);
    const auto info = out[0].GetTensorTypeAndShapeInfo();
    const float* data = out[0].GetTensorData<float>();
    return {info.GetShape(), std::vector<float>(data, data + info.GetElementCount())};
}

struct Comparison {
    double maxDiff = 0;
    int64_t worst = 0;
    Tensor ours;
    std::vector<float> ort;
};

Comparison compareWithOrt(const fs::path& path, const Tensor& x)
{
    const std::string file = path.filename().string();
    auto model = OnnxModel::fromBytes(readFile(path));
    const std::string inName = model->executor().inputSpecs().at(0).name;
    const Tensor ours = model->run({{inName, x}}, model->outputNames())[0].second;
    const auto [ortShape, ort] = runOrt(path, x);
    EXPECT_EQ(ours.shape, ortShape) << file;
    Comparison c;
    c.ours = ours;
    c.ort = ort;
    if (ours.shape != ortShape)
        return c;
    for (int64_t i = 0; i < ours.length(); ++i) {
        const double d = std::fabs(ours.getD(i) - ort[static_cast<size_t>(i)]);
        if (!(d <= c.maxDiff)) {
            c.maxDiff = d;
            c.worst = i;
        }
    }
    return c;
}

const double kImageNetMean[3] = {0.485, 0.456, 0.406}, kImageNetStd[3] = {0.229, 0.224, 0.225};
const double kHalf[3] = {0.5, 0.5, 0.5};
constexpr double kTolerance = 1e-4;

class OcrModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(modelDir() / "ch_PP-OCRv4_det_infer.onnx"))
            GTEST_SKIP() << "OCR models not found under " << modelDir();
    }
};

TEST_F(OcrModels, DetectorProbabilityMapMatchesOnnxRuntime)
{
    const QImage page = renderText(320, 224, "Tolvane 截图 OCR 2026\nThe quick brown fox", 28);
    const Comparison c = compareWithOrt(modelDir() / "ch_PP-OCRv4_det_infer.onnx", toInput(page, kImageNetMean, kImageNetStd));
    EXPECT_EQ(c.ours.shape, (Shape{1, 1, 224, 320}));
    // The comparison means something only when the map actually marks the text.
    const auto textPixels = std::count_if(c.ours.floatData.begin(), c.ours.floatData.end(), [](float p) { return p > 0.5f; });
    EXPECT_GT(textPixels, c.ours.length() / 50);
    EXPECT_LE(c.maxDiff, kTolerance) << "worst element " << c.worst;
    std::cout << "detector: max |ours - ONNX Runtime| = " << c.maxDiff << "\n";
}

TEST_F(OcrModels, DetectorWithThePoolGivesTheSameMapBitForBit)
{
    const Tensor x = toInput(renderText(320, 224, "Tolvane 截图 OCR 2026", 28), kImageNetMean, kImageNetStd);
    const std::string bytes = readFile(modelDir() / "ch_PP-OCRv4_det_infer.onnx");
    auto alone = OnnxModel::fromBytes(bytes), pooled = OnnxModel::fromBytes(bytes);
    pooled->parallelize();
    const std::string in = alone->executor().inputSpecs().at(0).name;
    const Tensor want = alone->run({{in, x}}, alone->outputNames())[0].second;
    const Tensor got = pooled->run({{in, x}}, pooled->outputNames())[0].second;
    ASSERT_EQ(got.shape, want.shape);
    EXPECT_EQ(std::vector<float>(got.floatData.begin(), got.floatData.end()),
              std::vector<float>(want.floatData.begin(), want.floatData.end()));
    pooled->dispose();
}

// An idle program must not keep a run's freed tensors: disposal returns them, and a destroyed model leaves
// nothing held, even for outputs released after it.
TEST_F(OcrModels, DisposedDetectorKeepsNoFreedTensors)
{
    Tensor x = Tensor::zerosFloat({1, 3, 960, 960});
    std::fill(x.floatData.begin(), x.floatData.end(), 0.25f);
    auto model = OnnxModel::fromBytes(readFile(modelDir() / "ch_PP-OCRv4_det_infer.onnx"));
    const std::string in = model->executor().inputSpecs().at(0).name;
    std::optional<Tensor> map = model->run({{in, x}}, model->outputNames())[0].second;
    EXPECT_GT(model->cachedBlockBytes(), size_t{16} << 20) << "the run should have reused its blocks";
    std::cout << "detector at 960 x 960: " << (model->cachedBlockBytes() >> 20) << " MiB held for reuse\n";
    model->dispose();
    constexpr size_t kFewMiB = size_t{4} << 20;
    EXPECT_LE(model->cachedBlockBytes(), kFewMiB);
    const std::weak_ptr<const BlockCache> watch = model->executor().blockCache().weak_from_this();
    model.reset();
    ASSERT_FALSE(watch.expired()) << "the output still holds the cache";
    EXPECT_EQ(watch.lock()->heldBytes(), 0u);
    map.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(OcrModels, RecogniserCharacterProbabilitiesMatchOnnxRuntime)
{
    const QImage line = renderText(320, 48, "识别文字 Hello 123", 32);
    const Comparison c = compareWithOrt(modelDir() / "ch_PP-OCRv4_rec_infer.onnx", toInput(line, kHalf, kHalf));
    ASSERT_EQ(c.ours.shape.size(), 3u);
    const int64_t steps = c.ours.shape[1], classes = c.ours.shape[2];
    EXPECT_EQ(classes, 6625);
    int64_t nonBlank = 0;  // class 0 is the CTC blank
    for (int64_t t = 0; t < steps; ++t) {
        const float* row = c.ours.floatData.data() + t * classes;
        nonBlank += std::max_element(row, row + classes) != row;
    }
    EXPECT_GE(nonBlank, 8);
    EXPECT_LE(c.maxDiff, kTolerance) << "worst element " << c.worst;
    std::cout << "recogniser: max |ours - ONNX Runtime| = " << c.maxDiff << "\n";
}

TEST_F(OcrModels, DirectionClassifierMatchesOnnxRuntime)
{
    const QImage line = renderText(192, 48, "方向 Direction", 28);
    const Comparison c = compareWithOrt(modelDir() / "ch_ppocr_mobile_v2.0_cls_infer.onnx", toInput(line, kHalf, kHalf));
    EXPECT_LE(c.maxDiff, kTolerance) << "worst element " << c.worst;
    std::cout << "classifier: max |ours - ONNX Runtime| = " << c.maxDiff << "\n";
}

// The app's small recogniser, whose blocks take Gelu and the fused matrix products: the same
// probabilities within the tolerance and the same best class at every step, so the same text.
TEST(SmallOcrModels, RecogniserReadsTheSameClassesAsOnnxRuntime)
{
    const char* deps = std::getenv("TOLVANE_DEPS_DIR");
    const fs::path path = fs::path(deps ? deps : "") / "rapidocr-3.10.0/rec.onnx";
    if (!fs::exists(path))
        GTEST_SKIP() << "the small OCR model is not under " << path;
    for (const char* text : {"识别文字 Hello 123", "image.save(os.path.join(path))"}) {
        const Comparison c = compareWithOrt(path, toInput(renderText(320, 48, text, 26), kHalf, kHalf));
        ASSERT_EQ(c.ours.shape.size(), 3u);
        const int64_t steps = c.ours.shape[1], classes = c.ours.shape[2];
        int64_t nonBlank = 0;
        for (int64_t t = 0; t < steps; ++t) {
            const float* ours = c.ours.floatData.data() + t * classes;
            const float* ort = c.ort.data() + t * classes;
            const auto best = std::max_element(ours, ours + classes) - ours;
            EXPECT_EQ(best, std::max_element(ort, ort + classes) - ort) << text << " step " << t;
            nonBlank += best != 0;
        }
        EXPECT_GE(nonBlank, 8) << text;
        EXPECT_LE(c.maxDiff, kTolerance) << text << ": worst element " << c.worst;
        std::cout << "small recogniser: max |ours - ONNX Runtime| = " << c.maxDiff << "\n";
    }
}

}  // namespace
