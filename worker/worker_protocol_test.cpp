// The protocol end to end, against the real worker program.
#include "worker/cpu_guard.h"
#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace worker {
namespace {

using testing::WorkerProcess;

// Replaces what differs between runs (process ids) and this machine's thread default.
std::string mask(std::string line, pid_t pid) {
  line = std::regex_replace(line, std::regex("\"(pid|worker_pid)\":" + std::to_string(pid)), "\"$1\":PID");
  const auto threads = std::to_string(ResolveCpuThreads(Json::object()));
  return std::regex_replace(line, std::regex("\"cpu_threads\":" + threads + ","), "\"cpu_threads\":DEFAULT,");
}

constexpr const char* kPolicy =
    "\"cpu_any_job_membership\":false,\"cpu_cap_applied\":false,\"cpu_cap_error_code\":2,"
    "\"cpu_cap_evidence\":\"process_not_in_job\",\"cpu_cap_percent\":0,\"cpu_hard_cap\":false,"
    "\"cpu_job_membership\":false,\"cpu_rate\":0";

std::string defaultReport(const std::string& threads, const std::string& requestId, int generation) {
  return std::string("{\"actual_backend\":\"cpu\",\"actual_run_verified\":false,\"adapter_stable_id\":\"\",") +
         kPolicy + ",\"cpu_threads\":" + threads + ",\"device\":\"cpu\",\"fallback_reason\":\"\",\"generation\":" +
         std::to_string(generation) +
         ",\"model_id\":\"native.onnx\",\"provider\":\"CPUExecutionProvider\",\"provider_attempts\":[],"
         "\"provider_partition\":\"unavailable\",\"request_id\":\"" +
         requestId + "\",\"requested_backend\":\"cpu\",\"task_kind\":\"onnx\",\"worker_pid\":PID}";
}

std::string failure(const std::string& code, const std::string& message, const std::string& report,
                    const std::string& requestId, int generation) {
  return "{\"error_code\":\"" + code + "\",\"error_message\":\"" + message + "\",\"execution_report\":" + report +
         ",\"generation\":" + std::to_string(generation) + ",\"ok\":false,\"request_id\":\"" + requestId +
         "\",\"type\":\"result\"}\r\n";
}

TEST(WorkerProtocol, GoldenTranscript) {
  WorkerProcess worker;
  const auto missing = std::string("{\"actual_backend\":\"unavailable\",\"actual_run_verified\":false,"
                                   "\"adapter_stable_id\":\"\",") +
                       kPolicy +
                       ",\"cpu_threads\":DEFAULT,\"device\":\"\",\"fallback_reason\":\"unknown_session\","
                       "\"generation\":0,\"model_id\":\"native.onnx\",\"provider\":\"none\",\"provider_attempts\":[],"
                       "\"provider_partition\":\"unavailable\",\"request_id\":\"u\",\"requested_backend\":\"cpu\","
                       "\"task_kind\":\"onnx\",\"worker_pid\":PID}";
  // The same report text with more keys, in the writer's key order.
  const auto withKeys = [](const std::string& report, const Json& extra) {
    Json parsed = Json::parse(std::regex_replace(report, std::regex("PID|DEFAULT"), "0"));
    parsed.update(extra);
    auto text = parsed.dump();
    text = std::regex_replace(text, std::regex("\"worker_pid\":0"), "\"worker_pid\":PID");
    return std::regex_replace(text, std::regex("\"cpu_threads\":0"), "\"cpu_threads\":DEFAULT");
  };
  struct Exchange {
    std::string sent;
    std::string expected;  // empty: no reply
  };
  const std::vector<Exchange> transcript = {
      {"{}\n", ""},
      {"[]\n", ""},
      {"not json\n", ""},
      {"{\"type\":\"run\",\"op\":\"unload\"} trailing\n", ""},
      {"\n", ""},
      {"{\"type\":\"other\",\"request_id\":\"x\"}\n", ""},
      {"{\"type\":\"run\",\"request_id\":\"a\",\"generation\":3}\n",
       failure("bad_operation", "Unknown worker operation.", defaultReport("DEFAULT", "a", 3), "a", 3)},
      {"{\"type\":\"run\",\"op\":\"unload\",\"session_id\":1,\"deadline_ms\":1,\"request_id\":\"d\"}\n",
       failure("deadline_exceeded", "Worker request deadline exceeded.", defaultReport("DEFAULT", "d", 0), "d", 0)},
      {"{\"type\":\"run\",\"op\":\"Unload\",\"deadline_ms\":-5,\"request_id\":\"n\"}\n",
       failure("bad_operation", "Unknown worker operation.", defaultReport("DEFAULT", "n", 0), "n", 0)},
      {"{\"type\":\"run\",\"op\":\"nope\",\"deadline_ms\":1.5,\"request_id\":\"r\"}\n",
       failure("bad_operation", "Unknown worker operation.", defaultReport("DEFAULT", "r", 0), "r", 0)},
      {"{\"type\":\"cancel\",\"request_id\":\"c1\",\"generation\":2,"
       "\"execution_plan\":{\"cpu_threads\":6}}\r\n",
       failure("cancelled", "Request cancellation acknowledged.", defaultReport("1", "c1", 2), "c1", 2)},
      {"{\"type\":\"run\",\"op\":\"unload\",\"session_id\":999,\"request_id\":\"u\"}\n",
       "{\"execution_report\":" + missing + ",\"generation\":0,\"ok\":true,\"request_id\":\"u\",\"type\":\"result\"}\r\n"},
      {"{\"type\":\"run\",\"op\":\"unload\",\"session_id\":\"1\",\"request_id\":\"s\",\"generation\":4}\n",
       failure("bad_args", "unload requires session_id.", defaultReport("DEFAULT", "s", 4), "s", 4)},
      {"{\"type\":\"run\",\"op\":\"run\",\"output_mode\":\"fancy\",\"request_id\":\"u\"}\n",
       failure("unsupported_output_mode", "Unsupported inference output_mode: fancy",
               withKeys(missing, {{"compact_used", false}, {"output_mode", "fancy"}}), "u", 0)},
  };

  const auto hello = mask(worker.readRawLine(), worker.pid());
  EXPECT_EQ(hello, std::string("{\"capabilities\":[\"ocr_rec_ctc_compact_v1\",\"small100_decode_state_v1\"],"
                               "\"cpu_policy\":{") +
                       kPolicy + "},\"host\":\"tolvane-inference-worker\",\"pid\":PID,\"protocol\":1,\"type\":\"hello\"}\r\n");
  for (const auto& exchange : transcript) {
    worker.send(exchange.sent);
    if (exchange.expected.empty()) continue;
    EXPECT_EQ(mask(worker.readRawLine(), worker.pid()), exchange.expected) << "after " << exchange.sent;
  }
  // A last line without a line feed is still served, then end of input ends the worker.
  worker.send("{\"type\":\"cancel\",\"request_id\":\"last\"}");
  worker.closeInput();
  EXPECT_EQ(mask(worker.readRawLine(), worker.pid()),
            failure("cancelled", "Request cancellation acknowledged.", defaultReport("1", "last", 0), "last", 0));
  EXPECT_EQ(worker.readRawLine(), "");
  EXPECT_EQ(worker.wait(), 0);
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Lines nested deeper than the cap are skipped like any line that does not parse; only
// shutdown ends the worker.
TEST(WorkerProtocol, DeepLinesAreSkippedAndTheWorkerServesOn) {
  WorkerProcess worker;
  worker.readRawLine();
  worker.send("{\"type\":\"run\",\"op\":\"run\",\"request_id\":\"deep\",\"output_mode\":" + nestedArrays(22000) +
              "}\n");
  worker.send("{\"type\":\"run\",\"op\":\"run\",\"request_id\":\"deep-data\",\"data_base64\":\"" +
              EncodeBase64(std::vector<std::uint8_t>(3000, 7)) + "\",\"shape\":" + nestedArrays(58000) + "}\n");
  // Within the cap (the request object is the first level) the line is served.
  const Json within = worker.request(
      Json::parse("{\"type\":\"run\",\"op\":\"run\",\"request_id\":\"ok\",\"output_mode\":" + nestedArrays(255) + "}"));
  EXPECT_EQ(within["request_id"], "ok");
  EXPECT_EQ(within["error_message"], "Unsupported inference output_mode: " + nestedArrays(255));
  EXPECT_EQ(worker.request({{"type", "cancel"}, {"request_id", "next"}})["request_id"], "next");
  worker.send("{\"type\":\"shutdown\"}\n");
  EXPECT_EQ(worker.readRawLine(), "{\"type\":\"shutdown_ack\"}\r\n");
  EXPECT_EQ(worker.wait(), 0);
}

// The most the process has held at once (VmHWM), in mebibytes; -1 when unknown.
long peakResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// One hostile line never takes the worker far: short fields past their bound and documents of
// too many values are refused before they are copied, the line is skipped like one that does not
// parse, and the worker serves on.
TEST(WorkerProtocol, HugeFieldsAreRefusedBeforeTheyAreCopied) {
  WorkerProcess worker;
  worker.readRawLine();
  // Made one at a time: the test itself need not hold them all.
  const auto big = [] { return std::string(50 << 20, 'x'); };
  const auto manyValues = [] {
    std::string text = "[0";
    for (std::size_t i = 0; i < (25u << 20); ++i) text += ",0";
    return text + "]";
  };
  const auto manyMembers = [] {
    std::string text = "{";
    for (std::size_t i = 0; i < (4u << 20); ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}";
  };
  const std::string run = "{\"type\":\"run\",\"op\":\"run\",";
  const std::vector<std::pair<const char*, std::function<std::string()>>> lines = {
      {"50 MB request_id", [&] { return run + "\"request_id\":\"" + big() + "\"}"; }},
      {"50 MB output_mode text", [&] { return run + "\"request_id\":\"m\",\"output_mode\":\"" + big() + "\"}"; }},
      {"50 MB output_mode array", [&] { return run + "\"request_id\":\"a\",\"output_mode\":" + manyValues() + "}"; }},
      {"output_mode object of 4 Mi members", [&] { return run + "\"request_id\":\"o\",\"output_mode\":" + manyMembers() + "}"; }},
      {"100 MB text", [&] { return "{\"type\":\"cancel\",\"request_id\":\"t\",\"note\":\"" + big() + big() + "\"}"; }},
      {"100 MB text that does not end", [&] { return "{\"type\":\"cancel\",\"request_id\":\"u\",\"note\":\"" + big() + big(); }},
  };
  for (const auto& [name, make] : lines) {
    worker.send(make() + "\n");
    const Json next = worker.request({{"type", "cancel"}, {"request_id", std::string("after ") + name}});
    EXPECT_EQ(next["request_id"], std::string("after ") + name) << "the hostile line got an answer or stopped the worker";
  }
  // A long mode within the text bound is named by its start only.
  const Json longMode = worker.request({{"type", "run"}, {"op", "run"}, {"request_id", "long"},
                                        {"output_mode", std::string(60000, 'm')}});
  EXPECT_EQ(longMode["error_code"], "unsupported_output_mode");
  EXPECT_EQ(longMode["execution_report"]["output_mode"], std::string(1024, 'm') + "...");
  const long peak = peakResidentMiB(worker.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 300) << "peak resident memory " << peak << " MiB";
  std::printf("worker peak resident memory: %ld MiB\n", peak);
}

TEST(WorkerProtocol, ShutdownAcknowledgesAndReadsNothingMore) {
  WorkerProcess worker;
  worker.readRawLine();
  worker.send("{\"type\":\"shutdown\"}\n{\"type\":\"cancel\",\"request_id\":\"late\"}\n");
  EXPECT_EQ(worker.readRawLine(), "{\"type\":\"shutdown_ack\"}\r\n");
  EXPECT_EQ(worker.readRawLine(), "");
  EXPECT_EQ(worker.wait(), 0);
}

TEST(WorkerProtocol, EndOfInputEndsQuietly) {
  WorkerProcess worker;
  worker.readRawLine();
  worker.closeInput();
  EXPECT_EQ(worker.readRawLine(), "");
  EXPECT_EQ(worker.wait(), 0);
}

TEST(WorkerProtocol, RefusesCpuLoadsWithoutTheCap) {
  WorkerProcess worker;
  const Json hello = worker.readJson();
  EXPECT_EQ(hello["cpu_policy"]["cpu_cap_evidence"], "process_not_in_job");
  const Json reply = worker.request({{"type", "run"}, {"op", "load_model"},
                                     {"path", testing::ocrModel("ch_PP-OCRv4_det_infer.onnx")}});
  EXPECT_EQ(reply["error_code"], "load_failed");
  EXPECT_EQ(reply["error_message"], "No provider session created. [cpu: cpu_cap_unavailable:process_not_in_job]");
  EXPECT_EQ(reply["execution_report"]["fallback_reason"], "cpu_cap_unavailable:process_not_in_job");
  EXPECT_EQ(reply["execution_report"]["actual_backend"], "unavailable");
}

TEST(WorkerProtocol, NamedJobThatDoesNotExist) {
  testing::WorkerOptions options;
  options.jobVariable = "/sys/fs/cgroup/cpu/tolvane-no-such-job";
  WorkerProcess worker(options);
  const Json policy = worker.readJson()["cpu_policy"];
  EXPECT_EQ(policy["cpu_cap_evidence"], "cpu_guard_job_open_failed:" + policy["cpu_cap_error_code"].dump());
  EXPECT_NE(policy["cpu_cap_error_code"], 0);
  EXPECT_EQ(policy["cpu_cap_applied"], false);
}

}  // namespace
}  // namespace worker
