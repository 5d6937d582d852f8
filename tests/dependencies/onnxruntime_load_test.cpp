#include <onnxruntime_c_api.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const OrtApi* api() {
  static const OrtApi* instance = OrtGetApiBase()->GetApi(22);
  return instance;
}

// Fails the test with ONNX Runtime's own message and releases the status.
void check(OrtStatus* status) {
  if (status == nullptr) return;
  std::string message = api()->GetErrorMessage(status);
  api()->ReleaseStatus(status);
  FAIL() << message;
}

std::string requiredEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class OnnxRuntimeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(api(), nullptr) << "the library does not serve API version 22";
    check(api()->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "dependency-check", &env_));
    check(api()->CreateSessionOptions(&options_));
    check(api()->SetIntraOpNumThreads(options_, 1));
  }
  void TearDown() override {
    if (session_) api()->ReleaseSession(session_);
    if (options_) api()->ReleaseSessionOptions(options_);
    if (env_) api()->ReleaseEnv(env_);
  }

  // Runs one float32 input through the session and returns the first output.
  std::vector<float> runFloat(const char* input, const char* output, std::vector<float> data,
                              const std::vector<int64_t>& shape, std::vector<int64_t>* outShape) {
    OrtMemoryInfo* memory = nullptr;
    check(api()->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory));
    OrtValue* in = nullptr;
    check(api()->CreateTensorWithDataAsOrtValue(memory, data.data(), data.size() * sizeof(float), shape.data(),
                                                shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in));
    OrtValue* out = nullptr;
    check(api()->Run(session_, nullptr, &input, &in, 1, &output, 1, &out));
    OrtTensorTypeAndShapeInfo* info = nullptr;
    check(api()->GetTensorTypeAndShape(out, &info));
    size_t dims = 0, count = 0;
    check(api()->GetDimensionsCount(info, &dims));
    outShape->resize(dims);
    check(api()->GetDimensions(info, outShape->data(), dims));
    check(api()->GetTensorShapeElementCount(info, &count));
    float* values = nullptr;
    check(api()->GetTensorMutableData(out, reinterpret_cast<void**>(&values)));
    std::vector<float> result(values, values + count);
    api()->ReleaseTensorTypeAndShapeInfo(info);
    api()->ReleaseValue(out);
    api()->ReleaseValue(in);
    api()->ReleaseMemoryInfo(memory);
    return result;
  }

  OrtEnv* env_ = nullptr;
  OrtSessionOptions* options_ = nullptr;
  OrtSession* session_ = nullptr;
};

TEST_F(OnnxRuntimeSession, RunsGeneratedModel) {
  check(api()->CreateSession(env_, requiredEnv("SCALED_ADD_MODEL").c_str(), options_, &session_));
  std::vector<int64_t> shape;
  auto y = runFloat("x", "y", {0.f, 1.f, -2.f, 0.5f, 3.f, 10.f}, {2, 3}, &shape);
  EXPECT_EQ(shape, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(y, (std::vector<float>{1.f, 3.f, -3.f, 2.f, 7.f, 21.f}));
}

TEST_F(OnnxRuntimeSession, RunsOcrDetector) {
  check(api()->CreateSession(env_, requiredEnv("OCR_DETECTOR_MODEL").c_str(), options_, &session_));
  const int64_t side = 64;
  std::vector<float> image(3 * side * side, 0.5f);
  std::vector<int64_t> shape;
  auto map = runFloat("x", "sigmoid_0.tmp_0", image, {1, 3, side, side}, &shape);
  ASSERT_EQ(shape, (std::vector<int64_t>{1, 1, side, side}));
  for (float p : map) ASSERT_TRUE(p >= 0.f && p <= 1.f) << "a sigmoid map holds probabilities";
}

}  // namespace
