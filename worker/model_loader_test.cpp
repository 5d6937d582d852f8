#include "worker/model_loader.h"

#include "worker/worker_test_support.h"

#include <gtest/gtest.h>

namespace worker {
namespace {

std::vector<std::string> backendsOf(const char* request) {
  std::vector<std::string> names;
  for (const auto& c : ResolveProviderCandidates(Json::parse(request))) names.push_back(c.backend);
  return names;
}

TEST(ProviderCandidates, FollowThePlan) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(backendsOf("{}"), (Names{"cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"vulkan","provider_candidates":["cpu"]}})"), (Names{"vulkan"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"cpu","provider_candidates":["directml"]}})"), (Names{"cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"directml"}})"), (Names{"directml", "cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"auto","provider_candidates":["cuda","","cuda",3,"directml"]}})"),
            (Names{"cuda", "directml", "cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"auto"}})"), (Names{"directml", "cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"windows_ml"}})"), (Names{"windows_ml", "cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":"DirectML"}})"), (Names{"DirectML", "cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":""}})"), (Names{"cpu"}));
  EXPECT_EQ(backendsOf(R"({"execution_plan":{"backend":7}})"), (Names{"cpu"}));
  EXPECT_EQ(ResolveProviderCandidates(Json::parse(R"({"execution_plan":{"backend":"DirectML"}})"))[0].providerName,
            "CPUExecutionProvider");
}

AdapterRecord adapter(const char* name, std::uint64_t dedicated, std::uint64_t shared, bool software = false) {
  AdapterRecord record;
  record.description = name;
  record.dedicatedVideoMemory = dedicated;
  record.sharedSystemMemory = shared;
  record.software = software;
  record.luidHighPart = 0x1;
  record.luidLowPart = static_cast<std::uint32_t>(dedicated + shared);
  return record;
}

TEST(DirectMlAdapter, MostDedicatedMemoryThenSharedThenFirst) {
  AdapterEnumeration list;
  list.adapters = {adapter("Basic Render", 0, 1ull << 40, true), adapter("A", 4 << 20, 8), adapter("B", 4 << 20, 9),
                   adapter("C", 4 << 20, 9)};
  auto info = FindDirectMlAdapter(list);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.description, "B");
  EXPECT_EQ(info.adapterIndex, 1) << "the software adapter gets no hardware index";
  EXPECT_EQ(info.luid, "0000000100400009");

  list.adapters = {adapter("soft", 1ull << 40, 0, true)};
  EXPECT_EQ(FindDirectMlAdapter(list).reason, "directml_no_hardware_adapter");
  EXPECT_EQ(FindDirectMlAdapter({}).reason, "directml_no_hardware_adapter");
  AdapterEnumeration broken;
  broken.factoryFailure = 0x80004005u;
  EXPECT_EQ(FindDirectMlAdapter(broken).reason, "directml_adapter_factory_failed:2147500037");
  AdapterEnumeration stopped;
  stopped.adapters = {adapter("A", 1, 1)};
  stopped.enumerationFailure = 7u;
  info = FindDirectMlAdapter(stopped);
  EXPECT_TRUE(info.found) << "an adapter chosen before the failure stays chosen";
  EXPECT_EQ(FormatAdapterLuid(0xabcdef, 0x12), "00abcdef00000012");
}

CpuGuardStatus verifiedGuard() { return {true, true, true, 70, 0, "verified_named_job_membership"}; }

TEST(LoadModelSession, DirectMlAdapterButNoRuntimeProviderFallsBackToCpu) {
  LoadEnvironment environment;
  environment.checkCpuGuard = verifiedGuard;
  environment.enumerateAdapters = [] {
    AdapterEnumeration list;
    list.adapters = {adapter("Fake GPU", 8ull << 30, 16ull << 30)};
    return list;
  };
  SessionTable sessions;
  std::uint64_t next = 1;
  const Json request = {{"path", testing::fixture("echo.onnx")}, {"execution_plan", {{"backend", "directml"}}}};
  const auto outcome = LoadModelSession(request, sessions, next, environment);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const Json& report = outcome.report;
  const auto& dml = report["provider_attempts"][0];
  EXPECT_EQ(dml["available"], true);
  EXPECT_EQ(dml["session_created"], false);
  EXPECT_EQ(dml["reason"].get<std::string>().rfind("directml_api_unavailable: ", 0), 0u) << dml.dump();
  EXPECT_EQ(report["actual_backend"], "cpu");
  EXPECT_EQ(report["fallback_reason"], "provider_fallback:" + dml["reason"].get<std::string>());
  EXPECT_FALSE(report.contains("device_id")) << "adapter fields only for a DirectML session";
  EXPECT_EQ(report["device"], "cpu");
  EXPECT_EQ(sessions.at(1)->inputs, std::vector<std::string>{"x"});
  EXPECT_EQ(sessions.at(1)->outputs, (std::vector<std::string>{"y", "y_int64", "y_sum", "y_items_sum"}));
}

TEST(ExecutionReport, AdapterFieldsAndKeyOrder) {
  DirectMlAdapterInfo info;
  info.found = true;
  info.adapterIndex = 0;
  info.description = "Fake GPU";
  info.luid = "0000000100000002";
  info.dedicatedVideoMemory = 1;
  info.sharedSystemMemory = 2;
  ReportValues values;
  values.actualBackend = "directml";
  values.provider = "DmlExecutionProvider";
  values.adapter = &info;
  const Json report = BuildExecutionReport(Json::parse(R"({"generation":3,"execution_plan":{"task_kind":5}})"),
                                           values, verifiedGuard());
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "actual_backend", "actual_run_verified", "adapter_stable_id", "cpu_any_job_membership",
                      "cpu_cap_applied", "cpu_cap_error_code", "cpu_cap_evidence", "cpu_cap_percent", "cpu_hard_cap",
                      "cpu_job_membership", "cpu_rate", "cpu_threads", "dedicated_video_memory", "device", "device_id",
                      "device_luid", "fallback_reason", "generation", "model_id", "provider", "provider_attempts",
                      "provider_partition", "request_id", "requested_backend", "shared_system_memory", "task_kind",
                      "worker_pid"}));
  EXPECT_EQ(report["device"], "Fake GPU");
  EXPECT_EQ(report["device_luid"], report["adapter_stable_id"]);
  EXPECT_EQ(report["task_kind"], "onnx");
  EXPECT_EQ(report["generation"], 3);

  const Json restamped = RestampSessionReport(report, Json::parse(R"({"request_id":"n","execution_plan":
      {"backend":"cpu","generation":9}})"), true);
  EXPECT_EQ(restamped["request_id"], "n");
  EXPECT_EQ(restamped["generation"], 9);
  EXPECT_EQ(restamped["requested_backend"], "cpu");
  EXPECT_EQ(restamped["actual_backend"], "directml");
  EXPECT_EQ(restamped["actual_run_verified"], true);
}

TEST(LoadModelSession, FailuresUseNoId) {
  LoadEnvironment environment;
  environment.checkCpuGuard = verifiedGuard;
  SessionTable sessions;
  std::uint64_t next = 1;
  auto outcome = LoadModelSession({{"path", "/nonexistent.onnx"}}, sessions, next, environment);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error.rfind("No provider session created. [cpu: ", 0), 0u) << outcome.error;
  outcome = LoadModelSession({{"path", 5}}, sessions, next, environment);
  EXPECT_EQ(outcome.error, "load_model requires path.");
  EXPECT_EQ(outcome.report["fallback_reason"], "invalid_model_path");
  EXPECT_EQ(next, 1u);
  EXPECT_TRUE(sessions.empty());
}

}  // namespace
}  // namespace worker
