// Real models through the real worker program, started inside a CPU-capped job.
#include "worker/tensor_wire.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <random>

namespace worker {
namespace {

using testing::TestJob;
using testing::WorkerOptions;
using testing::WorkerProcess;

constexpr std::uint32_t kBothFlags = platform::system::kCpuRateControlEnable |
                                     platform::system::kCpuRateControlHardCap;

template <class T>
std::string toBase64(const std::vector<T>& values) {
  return EncodeBase64(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T));
}

template <class T>
std::vector<T> fromBase64(const Json& text) {
  std::vector<std::uint8_t> bytes;
  const auto done = DecodeBase64(text.get<std::string>(), bytes);
  EXPECT_TRUE(done) << testing::messageOf(done);
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

Json tensor(const std::string& name, const std::string& dtype, const Json& shape, const std::string& data) {
  return {{"name", name}, {"dtype", dtype}, {"shape", shape}, {"data_base64", data}};
}

// A worker inside a fresh job with the expected 70 % hard cap.
class CappedWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    job_ = TestJob::make(kBothFlags, 7000, &why);
    if (!job_) GTEST_SKIP() << why;
    WorkerOptions options;
    options.jobVariable = job_->name();
    options.joinJob = &job_->job();
    worker_.emplace(options);
    hello_ = worker_->readJson();
  }

  Json run(Json request) {
    request["type"] = "run";
    return worker_->request(request);
  }
  std::uint64_t load(const std::string& path, const Json& plan = Json::object()) {
    const Json reply = run({{"op", "load_model"}, {"path", path}, {"execution_plan", plan}});
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    return reply.value("session_id", std::uint64_t{0});
  }

  std::optional<TestJob> job_;
  std::optional<WorkerProcess> worker_;
  Json hello_;
};

TEST_F(CappedWorker, VerifiesTheCapAndRunsTheDetector) {
  const Json& policy = hello_["cpu_policy"];
  EXPECT_EQ(policy["cpu_cap_evidence"], "verified_named_job_membership");
  EXPECT_EQ(policy["cpu_cap_applied"], true);
  EXPECT_EQ(policy["cpu_hard_cap"], true);
  EXPECT_EQ(policy["cpu_cap_percent"], 70);
  EXPECT_EQ(policy["cpu_rate"], 7000);
  EXPECT_EQ(policy["cpu_cap_error_code"], 0);

  const Json loaded = run({{"op", "load_model"},
                           {"path", testing::ocrModel("ch_PP-OCRv4_det_infer.onnx")},
                           {"request_id", "l1"},
                           {"execution_plan", {{"cpu_threads", 2}, {"model_id", "ocr/det"}}}});
  ASSERT_EQ(loaded["ok"], true) << loaded.dump();
  EXPECT_EQ(loaded["session_id"], 1);
  EXPECT_EQ(loaded["inputs"], Json::array({"x"}));
  EXPECT_EQ(loaded["outputs"], Json::array({"sigmoid_0.tmp_0"}));
  const Json& loadReport = loaded["execution_report"];
  EXPECT_EQ(loadReport.size(), 23u);
  EXPECT_EQ(loadReport["actual_backend"], "cpu");
  EXPECT_EQ(loadReport["device"], "cpu");
  EXPECT_EQ(loadReport["cpu_threads"], 2);
  EXPECT_EQ(loadReport["model_id"], "ocr/det");
  EXPECT_EQ(loadReport["cpu_cap_evidence"], "verified_named_job_membership");
  EXPECT_EQ(loadReport["provider_attempts"],
            Json::parse(R"([{"available":true,"provider":"cpu","provider_name":"CPUExecutionProvider",)"
                        R"("reason":"","session_created":true}])"));

  const std::int64_t side = 64;
  std::vector<float> image(3 * side * side, 0.5f);
  const Json ran = run({{"op", "run"}, {"session_id", 1}, {"input_name", "x"}, {"output_name", "sigmoid_0.tmp_0"},
                        {"dtype", "float32"}, {"shape", {1, 3, side, side}}, {"data_base64", toBase64(image)},
                        {"request_id", "r1"}, {"generation", 3},
                        {"execution_plan", {{"cpu_threads", 6}, {"generation", 7}}}});
  ASSERT_EQ(ran["ok"], true) << ran.dump();
  EXPECT_EQ(ran["shape"], Json::parse("[1,1,64,64]"));
  EXPECT_EQ(ran["dtype"], "float32");
  const auto map = fromBase64<float>(ran["data_base64"]);
  ASSERT_EQ(map.size(), 64u * 64u);
  for (float p : map) ASSERT_TRUE(p >= 0.f && p <= 1.f);
  const Json& report = ran["execution_report"];
  EXPECT_EQ(ran["generation"], 3);
  EXPECT_EQ(report["generation"], 7);
  EXPECT_EQ(report["request_id"], "r1");
  EXPECT_EQ(report["cpu_threads"], 2) << "a session keeps the threads it was opened with";
  EXPECT_EQ(report["actual_run_verified"], true);
  EXPECT_EQ(report["output_mode"], "raw_tensor_v1");
  EXPECT_EQ(report["compact_used"], false);
  EXPECT_EQ(report["compact_reduction_ratio"], 1.0);
  EXPECT_EQ(report["legacy_equivalent_output_bytes"], 4 * 64 * 64);
  EXPECT_EQ(report["compact_output_bytes"], 4 * 64 * 64);
  EXPECT_FALSE(report.contains("ort_run_ms")) << "no timings without diagnostics";

  // Later replies are copied into the pages of earlier ones: a smaller map, then the first image again.
  const auto detect = [&](std::int64_t size, float value) {
    const std::vector<float> pixels(static_cast<std::size_t>(3 * size * size), value);
    const Json reply = run({{"op", "run"}, {"session_id", 1}, {"input_name", "x"}, {"output_name", "sigmoid_0.tmp_0"},
                            {"dtype", "float32"}, {"shape", {1, 3, size, size}}, {"data_base64", toBase64(pixels)}});
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    return fromBase64<float>(reply["data_base64"]);
  };
  EXPECT_EQ(detect(32, 0.25f).size(), 32u * 32u);
  EXPECT_EQ(detect(side, 0.5f), map);

  const Json unloaded = run({{"op", "unload"}, {"session_id", 1}});
  EXPECT_EQ(unloaded["ok"], true);
  EXPECT_EQ(unloaded["execution_report"]["actual_run_verified"], true);
  EXPECT_EQ(run({{"op", "run"}, {"session_id", 1}, {"input_name", "x"}, {"output_name", "sigmoid_0.tmp_0"},
                 {"dtype", "float32"}, {"shape", {1}}, {"data_base64", "AAAAAA=="}})["error_message"],
            "unknown session_id.");
}

TEST_F(CappedWorker, RecognizerRawAndCompactGiveTheSameBestClasses) {
  const auto id = load(testing::ocrModel("ch_PP-OCRv4_rec_infer.onnx"));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> pixel(-1.f, 1.f);
  std::vector<float> image(3 * 48 * 160);
  for (auto& v : image) v = pixel(random);
  Json request = {{"op", "run"}, {"session_id", id}, {"input_name", "x"}, {"output_name", "softmax_11.tmp_0"},
                  {"dtype", "float32"}, {"shape", {1, 3, 48, 160}}, {"data_base64", toBase64(image)}};
  const Json raw = run(request);
  ASSERT_EQ(raw["ok"], true) << raw.dump();
  request["output_mode"] = "ocr_rec_ctc_compact_v1";
  request["execution_plan"] = {{"diagnostic", true}};
  const Json compact = run(request);
  ASSERT_EQ(compact["ok"], true) << compact.dump();

  const auto shape = raw["shape"].get<std::vector<std::int64_t>>();
  ASSERT_EQ(shape.size(), 3u);
  const auto steps = static_cast<std::size_t>(shape[1]);
  const auto classes = static_cast<std::size_t>(shape[2]);
  EXPECT_EQ(classes, 6625u);
  EXPECT_EQ(compact["source_shape"], raw["shape"]);
  EXPECT_EQ(compact["batch"], 1);
  EXPECT_EQ(compact["steps"], steps);
  EXPECT_EQ(compact["classes"], classes);
  EXPECT_EQ(compact["indices_dtype"], "uint32_le");
  EXPECT_EQ(compact["probabilities_dtype"], "float64_le");
  EXPECT_EQ(compact["compact_output_bytes"], 12 * steps);
  EXPECT_EQ(compact["legacy_equivalent_output_bytes"], 4 * steps * classes);

  const auto scores = fromBase64<float>(raw["data_base64"]);
  const auto indices = fromBase64<std::uint32_t>(compact["indices_base64"]);
  const auto probabilities = fromBase64<double>(compact["probabilities_base64"]);
  ASSERT_EQ(indices.size(), steps);
  ASSERT_EQ(probabilities.size(), steps);
  for (std::size_t t = 0; t < steps; ++t) {
    const float* row = scores.data() + t * classes;
    const auto best = static_cast<std::uint32_t>(std::max_element(row, row + classes) - row);
    EXPECT_EQ(indices[t], best) << "step " << t;
    EXPECT_DOUBLE_EQ(probabilities[t], static_cast<double>(row[best])) << "softmax rows are probabilities";
  }
  const Json& report = compact["execution_report"];
  EXPECT_EQ(report["compact_used"], true);
  EXPECT_DOUBLE_EQ(report["compact_reduction_ratio"].get<double>(), 12.0 / (4.0 * classes));
  for (const char* key : {"base64_decode_ms", "ort_tensor_create_ms", "ort_run_ms", "output_readback_ms",
                          "tensor_input_bytes", "tensor_output_bytes", "compact_encode_ms", "response_json_dump_ms"}) {
    EXPECT_TRUE(report.contains(key)) << key;
  }
  EXPECT_FALSE(report.contains("response_json_base64_encode_ms")) << "a compact run hands no encode time";
  EXPECT_EQ(report["tensor_output_bytes"], 12 * steps);
}

// A recogniser batch runs in pieces of rows side by side on the session's threads: every row
// reads as its crop run alone, in row order, in the session's first batch (whose first piece takes
// two rows to show that the output's items are the rows) and in the next (one row a piece).
TEST_F(CappedWorker, RecognizerBatchRowsReadAsEachCropAlone) {
  struct Case {
    std::int64_t crops;
    int threads;
  };
  // Pieces of one row; more rows than pieces (pieces of one and two rows); a full batch of eight.
  const Case cases[] = {{4, 4}, {5, 2}, {8, 4}};
  constexpr std::size_t kCrop = 3 * 48 * 160;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> pixel(-1.f, 1.f);
  for (const auto& [crops, threads] : cases) {
    const auto id = load(testing::ocrModel("ch_PP-OCRv4_rec_infer.onnx"), {{"cpu_threads", threads}});
    const auto rows = static_cast<std::size_t>(crops);
    std::vector<float> batch(rows * kCrop);
    for (auto& v : batch) v = pixel(random);
    const auto compact = [&](const std::vector<float>& pixels, std::int64_t count) {
      const Json reply = run({{"op", "run"}, {"session_id", id}, {"input_name", "x"},
                              {"output_name", "softmax_11.tmp_0"}, {"dtype", "float32"},
                              {"shape", {count, 3, 48, 160}}, {"data_base64", toBase64(pixels)},
                              {"output_mode", "ocr_rec_ctc_compact_v1"}});
      EXPECT_EQ(reply["ok"], true) << reply.dump();
      return reply;
    };
    const Json first = compact(batch, crops);
    const Json next = compact(batch, crops);
    std::vector<Json> alone;
    for (std::size_t crop = 0; crop < rows; ++crop)
      alone.push_back(compact(std::vector<float>(batch.begin() + crop * kCrop, batch.begin() + (crop + 1) * kCrop), 1));
    for (const Json* whole : {&first, &next}) {
      const char* which = whole == &first ? "first batch" : "next batch";
      EXPECT_EQ((*whole)["batch"], crops) << which;
      EXPECT_EQ((*whole)["source_shape"][0], crops) << which;
      const auto steps = (*whole)["steps"].get<std::size_t>();
      EXPECT_EQ((*whole)["compact_output_bytes"], rows * 12 * steps) << which;
      EXPECT_EQ((*whole)["legacy_equivalent_output_bytes"], rows * 4 * steps * 6625) << which;
      const auto indices = fromBase64<std::uint32_t>((*whole)["indices_base64"]);
      const auto probabilities = fromBase64<double>((*whole)["probabilities_base64"]);
      ASSERT_EQ(indices.size(), rows * steps) << which;
      for (std::size_t crop = 0; crop < rows; ++crop) {
        const auto offset = static_cast<std::ptrdiff_t>(crop * steps);
        EXPECT_EQ(fromBase64<std::uint32_t>(alone[crop]["indices_base64"]),
                  std::vector<std::uint32_t>(indices.begin() + offset, indices.begin() + offset + steps))
            << which << " of " << crops << " crops on " << threads << " threads, crop " << crop;
        EXPECT_EQ(fromBase64<double>(alone[crop]["probabilities_base64"]),
                  std::vector<double>(probabilities.begin() + offset, probabilities.begin() + offset + steps))
            << which << " of " << crops << " crops on " << threads << " threads, crop " << crop;
      }
    }
  }
}

// A piece whose output is not one item per row (a model that sums its batch) shows that the rows
// cannot be read apart: the batch runs whole, and so does every later batch of the session. Pieces
// of one row each would not show it, and would read the rows apart: a batch of two rows as much as
// one of four, on as many threads as rows or fewer.
TEST_F(CappedWorker, CompactOutputWithoutOneItemPerRowRunsWhole) {
  const std::vector<float> rows = {0.1f, 0.7f, 0.2f, 0.5f, 0.1f, 0.4f, 0.3f, 0.1f, 0.1f, 0.1f, 0.6f, 0.2f};
  struct Case {
    std::int64_t rows;
    int threads;
  };
  for (const auto& [count, threads] : {Case{2, 2}, Case{4, 2}, Case{4, 4}}) {
    const auto id = load(testing::fixture("echo.onnx"), {{"cpu_threads", threads}});
    const std::vector<float> batch(rows.begin(), rows.begin() + count * 3);
    for (int round = 0; round < 2; ++round) {
      const Json reply = run({{"op", "run"}, {"session_id", id}, {"input_name", "x"}, {"output_name", "y_items_sum"},
                              {"dtype", "float32"}, {"shape", {count, 1, 3}}, {"data_base64", toBase64(batch)},
                              {"output_mode", "ocr_rec_ctc_compact_v1"}});
      ASSERT_EQ(reply["ok"], true) << reply.dump();
      EXPECT_EQ(reply["source_shape"], Json::parse("[1,1,3]")) << count << " rows on " << threads << " threads";
      EXPECT_EQ(fromBase64<std::uint32_t>(reply["indices_base64"]), std::vector<std::uint32_t>{1})
          << count << " rows on " << threads << " threads, round " << round;
    }
  }
}

TEST_F(CappedWorker, RunFailures) {
  const auto id = load(testing::fixture("echo.onnx"));
  const std::vector<float> six(6, 1.f);
  const auto base = Json{{"op", "run"}, {"session_id", id}, {"input_name", "x"}, {"output_name", "y"},
                         {"dtype", "float32"}, {"shape", {2, 3}}, {"data_base64", toBase64(six)}};
  const auto nan = std::vector<float>{0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, std::nanf(""), 1.f, 1.f};
  struct Case {
    Json changes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"output_name", "y_int64"}}, "run requires a float32 output tensor."},
      {{{"output_name", "y_sum"}}, "invalid tensor shape or element size."},
      {{{"dtype", "float16"}}, "run tensor contract does not match the loaded session."},
      {{{"input_name", "z"}}, "run tensor contract does not match the loaded session."},
      {{{"data_base64", toBase64(std::vector<float>(5, 1.f))}}, "run data length does not match shape."},
      {{{"data_base64", 7}}, "run requires session_id, names, shape and data."},
      {{{"shape", {2, -1}}}, "shape dimensions must not be negative."},
      {{{"shape", {2, 1.0}}}, "shape dimensions must be integers."},
      {{{"session_id", 99}}, "unknown session_id."},
      {{{"data_base64", "AAA"}}, "base64 length is invalid."},
      {{{"shape", {Json(1ull << 40), Json(1ull << 40), Json(1ull << 40)}}}, "tensor shape overflows size_t."},
      {{{"shape", {Json(1ull << 31), Json(1ull << 31)}}}, "tensor byte count overflows size_t."},
      {{{"output_mode", "ocr_rec_ctc_compact_v1"}}, "compact OCR rec output must have rank 3."},
      {{{"output_mode", "ocr_rec_ctc_compact_v1"}, {"shape", {1, 5, 2}}, {"data_base64", toBase64(nan)}},
       "compact OCR rec output contains NaN or Infinity."},
  };
  for (const auto& c : cases) {
    Json request = base;
    request.update(c.changes);
    const Json reply = run(request);
    EXPECT_EQ(reply["error_code"], "run_failed") << c.changes.dump();
    EXPECT_EQ(reply["error_message"], c.message) << c.changes.dump();
    EXPECT_EQ(reply["execution_report"]["compact_used"], request.contains("output_mode")) << c.changes.dump();
  }
  // Two classes: the compact form is larger than the raw one and still answers.
  Json twoClasses = base;
  twoClasses.update({{"output_mode", "ocr_rec_ctc_compact_v1"}, {"shape", {1, 3, 2}}});
  const Json reply = run(twoClasses);
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_DOUBLE_EQ(reply["execution_report"]["compact_reduction_ratio"].get<double>(), 1.5);
  EXPECT_DOUBLE_EQ(reply["execution_report"]["compact_reduction_percent"].get<double>(), -50.0);

  // A diagnostic failure in the runtime reports the stages reached.
  Json diagnostic = base;
  diagnostic.update({{"output_name", "y_sum"}, {"execution_plan", {{"diagnostic", true}}}});
  const Json failedRun = run(diagnostic);
  const Json& report = failedRun["execution_report"];
  EXPECT_TRUE(report.contains("base64_decode_ms") && report.contains("ort_run_ms")) << report.dump();
  EXPECT_FALSE(report.contains("tensor_output_bytes"));
}

TEST_F(CappedWorker, RunMulti) {
  const auto id = load(testing::fixture("multi_io.onnx"));
  const Json inputs = {tensor("a", "float32", {2}, toBase64(std::vector<float>{1.5f, -2.f})),
                       tensor("b", "int64", {3}, toBase64(std::vector<std::int64_t>{1, -2, 1ll << 40})),
                       tensor("c", "bool", {0}, "")};
  const Json reply = run({{"op", "run_multi"}, {"session_id", id}, {"inputs", inputs},
                          {"outputs", {"c_not", "b_twice", "a_plus_one"}},
                          {"execution_plan", {{"diagnostic", true}}}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  const Json& outputs = reply["outputs"];
  EXPECT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs["a_plus_one"]["dtype"], "float32");
  EXPECT_EQ(fromBase64<float>(outputs["a_plus_one"]["data_base64"]), (std::vector<float>{2.5f, -1.f}));
  EXPECT_EQ(outputs["b_twice"]["dtype"], "int64");
  EXPECT_EQ(fromBase64<std::int64_t>(outputs["b_twice"]["data_base64"]),
            (std::vector<std::int64_t>{2, -4, 1ll << 41}));
  EXPECT_EQ(outputs["c_not"], Json::parse(R"({"data_base64":"","dtype":"bool","shape":[0]})"));
  const Json& report = reply["execution_report"];
  EXPECT_EQ(report["tensor_input_bytes"], 8 + 24);
  EXPECT_EQ(report["tensor_output_bytes"], 8 + 24);
  EXPECT_TRUE(report.contains("response_json_base64_encode_ms"));

  struct Case {
    Json request;
    std::string message;
  };
  const auto with = [&](Json changes) {
    Json request = {{"op", "run_multi"}, {"session_id", id}, {"inputs", inputs}, {"outputs", {"a_plus_one"}}};
    request.update(changes);
    return request;
  };
  const std::vector<Case> cases = {
      {with({{"outputs", Json::array()}}), "run_multi requires session_id, inputs and outputs."},
      {with({{"session_id", 42}}), "unknown session_id."},
      {with({{"inputs", {5}}}), "run_multi input must be an object."},
      {with({{"inputs", {{{"name", "a"}, {"dtype", "float32"}, {"shape", {1}}}}}}), "run_multi input is incomplete."},
      {with({{"inputs", {tensor("a", "float32", {1}, "AA-A")}}}), "run_multi input contract is invalid."},
      {with({{"inputs", {tensor("q", "float32", {1}, "AAAAAA==")}}}), "run_multi input contract is invalid."},
      {with({{"inputs", {tensor("a", "float64", {1}, "AAAAAA==")}}}), "run_multi input contract is invalid."},
      {with({{"inputs", {tensor("a", "float32", {2}, "AAAAAA==")}}}), "run_multi input data length is invalid."},
      {with({{"outputs", {"a_plus_one", 3}}}), "run_multi output names must be strings."},
      {with({{"outputs", {"a_plus_one", "a_plus_one"}}}), "run_multi output names are invalid."},
      {with({{"outputs", {"nope"}}}), "run_multi output names are invalid."},
      {with({{"outputs", {"a_sum"}}}), "invalid tensor shape or element size."},
  };
  for (const auto& c : cases) {
    const Json failed = run(c.request);
    EXPECT_EQ(failed["error_code"], "run_multi_failed") << c.request.dump();
    EXPECT_EQ(failed["error_message"], c.message) << c.request.dump();
  }
  EXPECT_EQ(run(with({{"session_id", 42}}))["execution_report"]["fallback_reason"], "unknown_session");
  // A runtime refusal (an input missing) carries the runtime's own message.
  const Json refused = run(with({{"inputs", {inputs[0]}}}));
  EXPECT_EQ(refused["error_code"], "run_multi_failed");
  EXPECT_FALSE(refused["error_message"].get<std::string>().empty());
}

TEST_F(CappedWorker, Small100StepWiseDecoding) {
  const auto encoder = load(testing::fixture("small100_encoder.onnx"));
  const auto decoder = load(testing::fixture("small100_decoder.onnx"));
  const auto ids = toBase64(std::vector<std::int64_t>{7, 5, 2});
  const auto ones = toBase64(std::vector<std::int64_t>{1, 1, 1});
  const Json begin = {{"op", "small100_decode_begin"}, {"session_id", encoder},
                      {"encoder_session_id", encoder}, {"decoder_session_id", decoder},
                      {"input_ids", tensor("input_ids", "int64", {1, 3}, ids)},
                      {"attention_mask", tensor("attention_mask", "int64", {1, 3}, ones)}};
  const Json begun = run(begin);
  ASSERT_EQ(begun["ok"], true) << begun.dump();
  const auto state = begun["decode_state_id"].get<std::string>();
  EXPECT_EQ(begun["execution_report"]["actual_run_verified"], true);

  // The fixture's greedy token is token + past length + source length (3) + 10 once the cache is used.
  std::int64_t token = 2;
  for (const std::int64_t expected : {5, 19, 34, 50}) {
    const Json step = run({{"op", "small100_decode_step"}, {"session_id", decoder}, {"decode_state_id", state},
                           {"current_token", token}});
    ASSERT_EQ(step["ok"], true) << step.dump();
    EXPECT_EQ(step["next_token"], expected);
    token = step["next_token"].get<std::int64_t>();
  }
  const Json second = run(begin);
  const auto secondState = second["decode_state_id"].get<std::string>();
  EXPECT_NE(secondState, state);
  EXPECT_EQ(std::stoull(secondState.substr(secondState.rfind('-') + 1)),
            std::stoull(state.substr(state.rfind('-') + 1)) + 1);

  const Json end = {{"op", "small100_decode_end"}, {"decode_state_id", state}};
  EXPECT_EQ(run(end)["ok"], true);
  EXPECT_EQ(run(end)["error_message"], "small100 decode state is no longer available.");
  EXPECT_EQ(run({{"op", "small100_decode_end"}})["error_message"], "small100_decode_end requires a state id.");

  struct Case {
    Json changes;
    std::string message;
  };
  const std::vector<Case> beginFailures = {
      {{{"encoder_session_id", "1"}}, "small100_decode_begin requires sessions."},
      {{{"decoder_session_id", 77}}, "small100 decode session is unavailable."},
      {{{"attention_mask", nullptr}}, "small100_decode_begin requires encoder tensors."},
      {{{"input_ids", tensor("ids", "int64", {1, 3}, ids)}}, "small100 encoder tensor contract is invalid."},
      {{{"input_ids", tensor("input_ids", "int32", {1, 3}, ids)}}, "small100 tensor dtype is invalid."},
      {{{"input_ids", {{"name", "input_ids"}, {"shape", {1, 3}}}}}, "small100 tensor input is incomplete."},
      {{{"input_ids", tensor("input_ids", "int64", {1, 2}, ids)}}, "small100 encoder tensor contract is invalid."},
  };
  for (const auto& c : beginFailures) {
    Json request = begin;
    request.update(c.changes);
    if (request["attention_mask"].is_null()) request.erase("attention_mask");
    const Json failed = run(request);
    EXPECT_EQ(failed["error_code"], "small100_decode_begin_failed") << c.changes.dump();
    EXPECT_EQ(failed["error_message"], c.message) << c.changes.dump();
  }
  EXPECT_EQ(run({{"op", "small100_decode_step"}, {"decode_state_id", secondState}, {"current_token", 2.0}})
                ["error_message"],
            "small100_decode_step arguments are invalid.");

  // Unloading the decoder drops its decodes.
  EXPECT_EQ(run({{"op", "unload"}, {"session_id", decoder}})["ok"], true);
  EXPECT_EQ(run({{"op", "small100_decode_step"}, {"decode_state_id", secondState}, {"current_token", 2}})
                ["error_message"],
            "small100 decode state is no longer available.");

  // A decoder with a short vocabulary fails the logits contract.
  const auto shortDecoder = load(testing::fixture("small100_decoder_short_logits.onnx"));
  Json shortBegin = begin;
  shortBegin["decoder_session_id"] = shortDecoder;
  const auto shortState = run(shortBegin)["decode_state_id"].get<std::string>();
  const Json failed =
      run({{"op", "small100_decode_step"}, {"decode_state_id", shortState}, {"current_token", 2}});
  EXPECT_EQ(failed["error_code"], "small100_decode_step_failed");
  EXPECT_EQ(failed["error_message"], "small100 logits contract is invalid.");
}

TEST_F(CappedWorker, ProviderChoiceAndSessionIds) {
  const auto model = testing::fixture("echo.onnx");
  const Json vulkan = run({{"op", "load_model"}, {"path", model}, {"execution_plan", {{"backend", "vulkan"}}}});
  EXPECT_EQ(vulkan["error_message"], "No provider session created. [vulkan: task_type_mismatch_vulkan_not_onnx_runtime]");
  EXPECT_EQ(vulkan["execution_report"]["fallback_reason"], "task_type_mismatch_vulkan_not_onnx_runtime");

  const Json directml = run({{"op", "load_model"}, {"path", model}, {"execution_plan", {{"backend", "directml"}}}});
  ASSERT_EQ(directml["ok"], true) << directml.dump();
  EXPECT_EQ(directml["session_id"], 1);
  const Json& report = directml["execution_report"];
  EXPECT_EQ(report["actual_backend"], "cpu");
  EXPECT_EQ(report["requested_backend"], "directml");
  EXPECT_EQ(report["fallback_reason"], "provider_fallback:directml_no_hardware_adapter");
  ASSERT_EQ(report["provider_attempts"].size(), 2u);
  EXPECT_EQ(report["provider_attempts"][0]["available"], false);
  EXPECT_EQ(report["provider_attempts"][0]["provider_name"], "DmlExecutionProvider");

  const Json missing = run({{"op", "load_model"}, {"path", "/nonexistent/model.onnx"}});
  EXPECT_EQ(missing["error_code"], "load_failed");
  EXPECT_EQ(run({{"op", "load_model"}, {"path", ""}})["error_message"], "load_model requires path.");
  // A FIFO would block a plain open for ever; it, a device and a folder are refused at once,
  // and the worker serves the next request.
  const auto fifo = ::testing::TempDir() + "/model-fifo-" + std::to_string(::getpid()) + ".onnx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), ::testing::TempDir()}) {
    const Json refused = run({{"op", "load_model"}, {"path", path}});
    EXPECT_EQ(refused["error_code"], "load_failed") << path;
    EXPECT_EQ(refused["error_message"], "load_model path is not a regular file.") << path;
    EXPECT_EQ(refused["execution_report"]["fallback_reason"], "invalid_model_path") << path;
  }
  ::unlink(fifo.c_str());
  EXPECT_EQ(load(model), 2u) << "a failed load uses no id";
  EXPECT_EQ(load(model), 3u);
}

// The guard's evidence for jobs that are not quite the host's.
TEST(CpuGuardEvidence, JobsThatDoNotVerify) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t rate;
    bool join;
    bool publish;
    std::string evidence;
    bool anyMembership;
    unsigned percent;
  };
  const std::vector<Case> cases = {
      {kBothFlags, 5000, true, true, "job_cpu_policy_mismatch", true, 50},
      {platform::system::kCpuRateControlEnable, 7000, true, true, "job_cpu_policy_mismatch", false, 70},
      {kBothFlags, 7000, false, true, "process_not_in_expected_job", false, 70},
      {kBothFlags, 7000, true, false, "job_name_environment_missing", true, 0},
  };
  for (const auto& c : cases) {
    std::string why;
    auto job = TestJob::make(c.flags, c.rate, &why);
    if (!job) GTEST_SKIP() << why;
    WorkerOptions options;
    if (c.publish) options.jobVariable = job->name();
    if (c.join) options.joinJob = &job->job();
    WorkerProcess worker(options);
    const Json policy = worker.readJson()["cpu_policy"];
    EXPECT_EQ(policy["cpu_cap_evidence"], c.evidence) << policy.dump();
    EXPECT_EQ(policy["cpu_cap_applied"], false);
    EXPECT_EQ(policy["cpu_rate"], 0);
    EXPECT_EQ(policy["cpu_cap_percent"], c.percent);
    EXPECT_EQ(policy["cpu_any_job_membership"], c.anyMembership) << c.evidence << " " << c.flags;
    EXPECT_EQ(policy["cpu_job_membership"], c.join && c.publish);
    worker.closeInput();
    EXPECT_EQ(worker.wait(), 0);
  }
}

}  // namespace
}  // namespace worker
