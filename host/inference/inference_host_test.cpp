#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include "host/inference/inference_channel_fixture.h"
#include "platform/onnx_runtime/ort_api.h"

#include <QByteArray>

namespace host {
namespace {

using common::Json;
using platform::MethodResult;

std::string fixture(const char* name) { return std::string(qgetenv("INFERENCE_FIXTURES_DIR")) + "/" + name; }
std::string ocrModel(const char* name) { return std::string(qgetenv("OCR_MODELS_DIR")) + "/" + name; }

Json bytesOf(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return Json::binary(bytes);
}

template <class T>
std::vector<T> valuesOf(const Json& binary) {
  const auto& bytes = binary.get_binary();
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

class InferenceHostTest : public InferenceChannelTest {
 protected:
  std::int64_t load(const std::string& path) { return loadSession("loadModel", {{"path", path}}); }

  static void expectError(const MethodResult& result, const char* code, const char* message,
                          const std::string& label = {}) {
    ASSERT_TRUE(result.isError()) << label;
    EXPECT_EQ(result.error().code.toStdString(), code) << label;
    if (message != nullptr) {
      EXPECT_EQ(result.error().message.toStdString(), message) << label;
    }
    EXPECT_TRUE(result.error().details.is_null()) << label;
  }
};

struct ErrorCase {
  const char* method;
  Json arguments;
  const char* code;
  const char* message;
};

Json validInput() { return {{"name", "x"}, {"dtype", "float32"}, {"shape", {1, 3}}, {"data", bytesOf({1, 2, 3})}}; }

TEST_F(InferenceHostTest, ArgumentErrorsCarryTheirCodeAndExactMessage) {
  const Json shapeData = bytesOf(std::vector<float>(6));
  const Json runBase = {{"sessionId", 99}, {"inputName", "x"}, {"outputName", "y"}, {"shape", {2, 3}},
                        {"data", shapeData}};
  auto run = [&](const char* key, Json value) {
    Json args = runBase;
    args[key] = std::move(value);
    return args;
  };
  auto multi = [&](Json inputs, Json outputs = Json::array({"y"}), Json sessionId = 99) {
    Json args = {{"sessionId", sessionId}};
    if (!inputs.is_discarded()) args["inputs"] = std::move(inputs);
    if (!outputs.is_discarded()) args["outputs"] = std::move(outputs);
    return args;
  };
  auto input = [&](const char* key, Json value) {
    Json item = validInput();
    if (value.is_discarded()) {
      item.erase(key);
    } else {
      item[key] = std::move(value);
    }
    return Json::array({item});
  };
  const Json gone = Json(Json::value_t::discarded);
  const char* kBad = "INFERENCE_BAD_ARGS";

  const std::vector<ErrorCase> cases = {
      {"loadModel", nullptr, kBad, "loadModel requires 'path'."},
      {"loadModel", {{"path", 5}}, kBad, "loadModel requires 'path'."},
      {"unload", nullptr, kBad, "unload requires a valid sessionId."},
      {"unload", {{"sessionId", 3.0}}, kBad, "unload requires a valid sessionId."},
      {"unload", {{"sessionId", 0}}, kBad, "unload requires a valid sessionId."},
      {"unload", {{"sessionId", 5}}, "INFERENCE_NO_SESSION", "Unknown sessionId."},
      {"run", nullptr, kBad, "run requires a map."},
      {"run", Json::array({1}), kBad, "run requires a map."},
      {"run", Json::object(), kBad, "run requires sessionId/inputName/shape/data/outputName."},
      {"run", run("sessionId", 3.0), kBad, "run requires sessionId/inputName/shape/data/outputName."},
      {"run", run("outputName", ""), kBad, "run requires sessionId/inputName/shape/data/outputName."},
      {"run", run("shape", Json::array()), kBad, "shape must not be empty."},
      {"run", run("shape", "2x3"), kBad, "shape must not be empty."},
      {"run", run("shape", {2, 0, 3}), kBad, "shape dimensions must be positive."},
      {"run", run("shape", {4, 3}), kBad, "tensor byte length does not match shape and dtype."},
      {"run", run("data", Json::array({0, 0, 0, 0})), kBad, "tensor byte length does not match shape and dtype."},
      {"run", run("shape", {1, 3, 48, 320}), kBad, "tensor byte length does not match shape and dtype."},
      // A string item of the shape is passed over: [2, "a", 3] reads as [2, 3].
      {"run", run("shape", {2, "a", 3}), "INFERENCE_NO_SESSION", "Unknown sessionId."},
      {"run", runBase, "INFERENCE_NO_SESSION", "Unknown sessionId."},
      {"runMulti", nullptr, kBad, "runMulti requires a map."},
      {"runMulti", multi(gone), kBad, "runMulti inputs are required."},
      {"runMulti", multi(5), kBad, "runMulti inputs must be a list."},
      {"runMulti", multi(Json::array({1})), kBad, "runMulti inputs must be maps."},
      {"runMulti", multi(input("dtype", "float")), kBad, "runMulti input requires a supported explicit dtype."},
      {"runMulti", multi(input("dtype", gone)), kBad, "runMulti input requires a supported explicit dtype."},
      {"runMulti", multi(input("name", "")), kBad, "runMulti input requires a supported explicit dtype."},
      {"runMulti", multi(input("shape", gone)), kBad, "runMulti input shape is required."},
      {"runMulti", multi(input("shape", "1x3")), kBad, "runMulti input shape must be a list."},
      {"runMulti", multi(input("shape", {1, 3.0})), kBad, "runMulti input shape dimensions must be integers."},
      {"runMulti", multi(input("data", gone)), kBad, "runMulti input data is required."},
      {"runMulti", multi(input("data", "abc")), kBad, "runMulti input data must be bytes."},
      {"runMulti", multi(input("shape", {1, 4})), kBad, "tensor byte length does not match shape and dtype."},
      {"runMulti", multi(input("shape", Json::array())), kBad, "shape must not be empty."},
      {"runMulti", multi(Json::array({validInput()}), gone), kBad, "runMulti outputs are required."},
      {"runMulti", multi(Json::array({validInput()}), "y"), kBad, "runMulti outputs must be a list."},
      {"runMulti", multi(Json::array({validInput()}), {"y", 1}), kBad, "runMulti output names must be strings."},
      {"runMulti", multi(Json::array({validInput()}), {"y", "y"}), kBad,
       "runMulti outputs must contain unique non-empty names."},
      {"runMulti", multi(Json::array({validInput()}), {""}), kBad,
       "runMulti outputs must contain unique non-empty names."},
      {"runMulti", multi(Json::array({validInput()}), Json::array()), kBad,
       "runMulti requires sessionId/inputs/outputs."},
      {"runMulti", multi(Json::array(), {"y"}), kBad, "runMulti requires sessionId/inputs/outputs."},
      {"runMulti", multi(Json::array({validInput()}), {"y"}, 3.0), kBad, "runMulti requires sessionId/inputs/outputs."},
      {"runMulti", multi(Json::array({validInput()})), "INFERENCE_NO_SESSION", "Unknown sessionId."},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const ErrorCase& c = cases[index];
    const std::string label = "case " + std::to_string(index) + " (" + c.method + ")";
    expectError(call(c.method, c.arguments), c.code, c.message, label);
  }
}

TEST_F(InferenceHostTest, MultiInputShapeFailureIsReplacedByMissingData) {
  Json item = validInput();
  item["shape"] = "not a list";
  item.erase("data");
  expectError(call("runMulti", {{"sessionId", 1}, {"inputs", {item}}, {"outputs", {"y"}}}), "INFERENCE_BAD_ARGS",
              "runMulti input data is required.");
}

TEST_F(InferenceHostTest, UnknownMethodsAreNotImplemented) {
  EXPECT_TRUE(call("LoadModel", {{"path", "x"}}).isNotImplemented());
  EXPECT_TRUE(call("bogus").isNotImplemented());
}

TEST_F(InferenceHostTest, WithoutCpuGuardOnlyUnloadStillWorks) {
  guard_ = false;
  const char* kPolicy = "INFERENCE_RESOURCE_POLICY_UNAVAILABLE";
  const char* kText = "CPU hard cap could not be applied; local inference is blocked.";
  for (const char* method : {"loadModel", "run", "runMulti", "loadTranslationModel", "runTranslation", "bogus"}) {
    expectError(call(method, {{"path", fixture("mixed.onnx")}}), kPolicy, kText, method);
  }
  expectError(call("unload", {{"sessionId", 1}}), "INFERENCE_NO_SESSION", "Unknown sessionId.");
  guard_ = true;
  EXPECT_GT(load(fixture("mixed.onnx")), 0);
}

TEST_F(InferenceHostTest, RunGivesFloatOutputsOnly) {
  MethodResult loaded = call("loadModel", {{"path", fixture("single.onnx")}, {"executionPlan", {{"cpu_threads", 2}}}});
  ASSERT_TRUE(loaded.isSuccess());
  EXPECT_EQ(loaded.value()["inputs"], Json::array({"x"}));
  EXPECT_EQ(loaded.value()["outputs"], Json::array({"y", "best"}));
  const std::int64_t id = loaded.value()["sessionId"].get<std::int64_t>();

  MethodResult ran = call("run", {{"sessionId", id}, {"inputName", "x"}, {"outputName", "y"}, {"shape", {2, 3}},
                                  {"data", bytesOf({1, 2, 3, -1, 0, 0.5})}});
  ASSERT_TRUE(ran.isSuccess()) << ran.error().message.toStdString();
  EXPECT_EQ(ran.value()["shape"], Json::array({2, 3}));
  EXPECT_EQ(valuesOf<float>(ran.value()["data"]), (std::vector<float>{3, 5, 7, -1, 1, 2}));

  expectError(call("run", {{"sessionId", id}, {"inputName", "x"}, {"outputName", "nope"}, {"shape", {1, 3}},
                           {"data", bytesOf({1, 2, 3})}}),
              "INFERENCE_BAD_ARGS", "run inputName/outputName is not in the loaded session.");
  expectError(call("run", {{"sessionId", id}, {"inputName", "x"}, {"outputName", "best"}, {"shape", {1, 3}},
                           {"data", bytesOf({1, 2, 3})}}),
              "INFERENCE_RUN_FAILED", "run requires a float32 output tensor.");
}

TEST_F(InferenceHostTest, RunMultiCarriesEveryDtype) {
  const std::int64_t id = load(fixture("mixed.onnx"));
  Json flags = {{"name", "flags"}, {"dtype", "bool"}, {"shape", {1, 3}},
                {"data", Json::binary(std::vector<std::uint8_t>{1, 0, 1})}};
  Json x = {{"name", "x"}, {"dtype", "float32"}, {"shape", {1, 3}}, {"data", bytesOf({4, 9, 2})}};
  MethodResult multi = call("runMulti", {{"sessionId", id}, {"inputs", {x, flags}}, {"outputs", {"best", "kept"}}});
  ASSERT_TRUE(multi.isSuccess()) << multi.error().message.toStdString();
  const Json& outputs = multi.value()["outputs"];
  EXPECT_EQ(outputs["best"]["dtype"], "int64");
  EXPECT_EQ(outputs["best"]["shape"], Json::array({1, 1}));
  EXPECT_EQ(valuesOf<std::int64_t>(outputs["best"]["data"]), std::vector<std::int64_t>{1});
  EXPECT_EQ(outputs["kept"]["dtype"], "float32");
  EXPECT_EQ(valuesOf<float>(outputs["kept"]["data"]), (std::vector<float>{4, 0, 2}));

  Json stranger = x;
  stranger["name"] = "nope";
  expectError(call("runMulti", {{"sessionId", id}, {"inputs", {stranger}}, {"outputs", {"y"}}}), "INFERENCE_BAD_ARGS",
              "runMulti input name is not in the loaded session.");
  expectError(call("runMulti", {{"sessionId", id}, {"inputs", {x}}, {"outputs", {"nope"}}}), "INFERENCE_BAD_ARGS",
              "runMulti output name is not in the loaded session.");
  // Without "flags" the runtime's own failure comes back, and the session stays usable.
  MethodResult missing = call("runMulti", {{"sessionId", id}, {"inputs", {x}}, {"outputs", {"kept"}}});
  expectError(missing, "INFERENCE_RUN_FAILED", nullptr);
  EXPECT_FALSE(missing.error().message.isEmpty());
  EXPECT_TRUE(call("runMulti", {{"sessionId", id}, {"inputs", {x, flags}}, {"outputs", {"y"}}}).isSuccess());
}

TEST_F(InferenceHostTest, ScalarOutputFailsTheRun) {
  const std::int64_t id = load(fixture("scalar_sum.onnx"));
  expectError(call("run", {{"sessionId", id}, {"inputName", "x"}, {"outputName", "total"}, {"shape", {1, 3}},
                           {"data", bytesOf({1, 2, 3})}}),
              "INFERENCE_RUN_FAILED", "shape must not be empty.");
}

TEST_F(InferenceHostTest, LoadFailuresAndSessionLifetime) {
  MethodResult failed = call("loadModel", {{"path", "/nonexistent/model.onnx"}});
  expectError(failed, "INFERENCE_LOAD_FAILED", nullptr);
  EXPECT_TRUE(failed.error().message.startsWith("CreateSession: ")) << failed.error().message.toStdString();

  const std::int64_t first = load(fixture("mixed.onnx"));
  const std::int64_t second = load(fixture("mixed.onnx"));
  EXPECT_NE(first, second);
  MethodResult unloaded = call("unload", {{"sessionId", first}});
  ASSERT_TRUE(unloaded.isSuccess());
  EXPECT_TRUE(unloaded.value().is_null());
  expectError(call("unload", {{"sessionId", first}}), "INFERENCE_NO_SESSION", "Unknown sessionId.");
  expectError(call("run", {{"sessionId", first}, {"inputName", "x"}, {"outputName", "y"}, {"shape", {1, 3}},
                           {"data", bytesOf({1, 2, 3})}}),
              "INFERENCE_NO_SESSION", "Unknown sessionId.");
}

// The same model, input and thread count through the channel and straight through ONNX Runtime.
std::vector<float> directRun(const std::string& path, const std::vector<std::int64_t>& shape, std::vector<float> input) {
  const OrtApi* api = platform::GetOrtApi();
  OrtSessionOptions* options = nullptr;
  EXPECT_EQ(api->CreateSessionOptions(&options), nullptr);
  EXPECT_EQ(api->SetIntraOpNumThreads(options, 2), nullptr);
  OrtSession* session = nullptr;
  EXPECT_EQ(api->CreateSession(platform::CreateOrtEnvironment("tolvane"), path.c_str(), options, &session), nullptr);
  OrtMemoryInfo* memory = nullptr;
  EXPECT_EQ(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory), nullptr);
  OrtValue* value = nullptr;
  EXPECT_EQ(api->CreateTensorWithDataAsOrtValue(memory, input.data(), input.size() * sizeof(float), shape.data(),
                                                shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value),
            nullptr);
  const char* inputNames[] = {"x"};
  const char* outputNames[] = {"softmax_0.tmp_0"};
  OrtValue* output = nullptr;
  EXPECT_EQ(api->Run(session, nullptr, inputNames, &value, 1, outputNames, 1, &output), nullptr);
  float* data = nullptr;
  EXPECT_EQ(api->GetTensorMutableData(output, reinterpret_cast<void**>(&data)), nullptr);
  std::vector<float> result(data, data + 2);
  api->ReleaseValue(output);
  api->ReleaseValue(value);
  api->ReleaseMemoryInfo(memory);
  api->ReleaseSession(session);
  api->ReleaseSessionOptions(options);
  return result;
}

TEST_F(InferenceHostTest, RealOrientationModelMatchesDirectRuntimeRun) {
  const std::string path = ocrModel("ch_ppocr_mobile_v2.0_cls_infer.onnx");
  MethodResult loaded = call("loadModel", {{"path", path}, {"executionPlan", {{"cpu_threads", 2}}}});
  ASSERT_TRUE(loaded.isSuccess()) << loaded.error().message.toStdString();
  EXPECT_EQ(loaded.value()["inputs"], Json::array({"x"}));
  EXPECT_EQ(loaded.value()["outputs"], Json::array({"softmax_0.tmp_0"}));

  const std::vector<std::int64_t> shape = {1, 3, 48, 192};
  std::vector<float> input(3 * 48 * 192);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> pixel(-1.0f, 1.0f);
  for (float& v : input) v = pixel(random);

  MethodResult ran = call("run", {{"sessionId", loaded.value()["sessionId"]}, {"inputName", "x"},
                                  {"outputName", "softmax_0.tmp_0"}, {"shape", shape}, {"data", bytesOf(input)}});
  ASSERT_TRUE(ran.isSuccess()) << ran.error().message.toStdString();
  EXPECT_EQ(ran.value()["shape"], Json::array({1, 2}));
  const std::vector<float> viaHost = valuesOf<float>(ran.value()["data"]);
  const std::vector<float> direct = directRun(path, shape, input);
  ASSERT_EQ(viaHost.size(), 2u);
  EXPECT_NEAR(viaHost[0], direct[0], 1e-5);
  EXPECT_NEAR(viaHost[1], direct[1], 1e-5);
}

TEST_F(InferenceHostTest, CompactRecogniserOutputKeepsEachStepsBestClass) {
  const std::string path = ocrModel("ch_PP-OCRv4_rec_infer.onnx");
  MethodResult loaded = call("loadModel", {{"path", path}, {"executionPlan", {{"cpu_threads", 2}}}});
  ASSERT_TRUE(loaded.isSuccess()) << loaded.error().message.toStdString();
  const Json id = loaded.value()["sessionId"];
  const std::string output = loaded.value()["outputs"][0].get<std::string>();
  const std::vector<std::int64_t> shape = {2, 3, 48, 160};
  std::vector<float> input(2 * 3 * 48 * 160);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> pixel(-1.0f, 1.0f);
  for (float& v : input) v = pixel(random);
  const Json base = {{"sessionId", id}, {"inputName", "x"}, {"outputName", output}, {"shape", shape},
                     {"data", bytesOf(input)}};

  MethodResult full = call("run", base);
  ASSERT_TRUE(full.isSuccess()) << full.error().message.toStdString();
  Json compactArguments = base;
  compactArguments["outputMode"] = "ocr_rec_ctc_compact_v1";
  MethodResult compact = call("run", compactArguments);
  ASSERT_TRUE(compact.isSuccess()) << compact.error().message.toStdString();
  const Json& reply = compact.value();
  EXPECT_EQ(reply["output_mode"], "ocr_rec_ctc_compact_v1");
  EXPECT_EQ(reply["source_shape"], full.value()["shape"]);
  const auto steps = full.value()["shape"][1].get<std::size_t>(), classes = full.value()["shape"][2].get<std::size_t>();
  const std::vector<float> scores = valuesOf<float>(full.value()["data"]);
  const QByteArray indices = QByteArray::fromBase64(QByteArray::fromStdString(reply["indices_base64"].get<std::string>()));
  ASSERT_EQ(static_cast<std::size_t>(indices.size()), 2 * steps * 4);
  for (std::size_t row = 0; row < 2 * steps; ++row) {
    const float* at = scores.data() + row * classes;
    std::uint32_t index = 0;
    std::memcpy(&index, indices.constData() + row * 4, 4);
    EXPECT_EQ(index, static_cast<std::uint32_t>(std::max_element(at, at + classes) - at)) << row;
  }
  EXPECT_EQ(reply["compact_output_bytes"], 2 * steps * 12);

  compactArguments["outputMode"] = "bogus";
  expectError(call("run", compactArguments), "INFERENCE_BAD_ARGS", "run outputMode is not supported.");
}

class SlowRunTest : public InferenceHostTest {
 protected:
  // A detector run on a large image: long enough to still be under way when the test acts.
  Json slowRun(std::int64_t sessionId) {
    const std::vector<std::int64_t> shape = {1, 3, 640, 640};
    return {{"sessionId", sessionId}, {"inputName", "x"}, {"outputName", "sigmoid_0.tmp_0"}, {"shape", shape},
            {"data", bytesOf(std::vector<float>(3 * 640 * 640, 0.25f))}};
  }
};

TEST_F(SlowRunTest, UnloadDuringRunAnswersAtOnceAndTheRunStillCompletes) {
  const std::int64_t id = load(ocrModel("ch_PP-OCRv4_det_infer.onnx"));
  std::optional<MethodResult> ran;
  std::optional<MethodResult> unloaded;
  channel_.invokeMethod("run", slowRun(id), [&](const MethodResult& r) { ran = r; });
  channel_.invokeMethod("unload", {{"sessionId", id}}, [&](const MethodResult& r) { unloaded = r; });
  waitFor([&] { return unloaded.has_value(); });
  ASSERT_TRUE(unloaded && unloaded->isSuccess());
  EXPECT_FALSE(ran.has_value());
  waitFor([&] { return ran.has_value(); });
  ASSERT_TRUE(ran && ran->isSuccess()) << ran->error().message.toStdString();
  EXPECT_EQ(ran->value()["shape"], Json::array({1, 1, 640, 640}));
}

// The program's exit waits for running jobs only as long as it is told to.
TEST_F(SlowRunTest, WaitForJobsEndsAtItsLimitOrWithTheLastJob) {
  const std::int64_t id = load(ocrModel("ch_PP-OCRv4_det_infer.onnx"));
  EXPECT_TRUE(host_.waitForJobs(std::chrono::milliseconds(0)));
  const Result ran = send("run", slowRun(id));
  waitFor([&] { return host_.jobsUnderWay() == 1; });
  ASSERT_EQ(host_.jobsUnderWay(), 1u);
  EXPECT_FALSE(host_.waitForJobs(std::chrono::milliseconds(1)));
  EXPECT_TRUE(host_.waitForJobs(std::chrono::minutes(1)));
  EXPECT_EQ(host_.jobsUnderWay(), 0u);
  EXPECT_TRUE(wait(ran).isSuccess());
}

TEST_F(SlowRunTest, TeardownAnswersPendingRequestsAndIdsGoOnAfterNewSetUp) {
  const std::int64_t id = load(ocrModel("ch_PP-OCRv4_det_infer.onnx"));
  std::optional<MethodResult> ran;
  std::optional<MethodResult> loaded;
  channel_.invokeMethod("run", slowRun(id), [&](const MethodResult& r) { ran = r; });
  channel_.invokeMethod("loadModel", {{"path", ocrModel("ch_PP-OCRv4_rec_infer.onnx")}},
                        [&](const MethodResult& r) { loaded = r; });
  // Tear the host down once both jobs are under way.
  waitFor([&] { return host_.jobsUnderWay() == 2; });
  ASSERT_EQ(host_.jobsUnderWay(), 2u);
  ASSERT_FALSE(ran.has_value());
  host_.tearDown();
  waitFor([&] { return ran.has_value() && loaded.has_value(); });
  expectError(*ran, "INFERENCE_SHUTDOWN", "Inference host torn down.");
  expectError(*loaded, "INFERENCE_SHUTDOWN", "Inference host torn down.");
  host_.tearDown();

  // The jobs still under way finish later; their completions find no pending request and are dropped.
  host_.setUp(platformSide_, nullptr);
  EXPECT_EQ(load(fixture("mixed.onnx")), id + 1);
  waitFor([&] { return host_.jobsUnderWay() == 0; });
  EXPECT_EQ(host_.jobsUnderWay(), 0u);
}

}  // namespace
}  // namespace host
