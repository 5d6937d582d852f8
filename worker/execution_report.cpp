#include "worker/execution_report.h"

#include <unistd.h>

namespace worker {

double ElapsedMsSince(MonotonicTime start) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicNow() - start).count();
  return static_cast<double>(ns) / 1'000'000.0;
}

const Json& FindExecutionPlan(const Json& request) {
  static const Json empty = Json::object();
  if (!request.is_object()) return empty;
  const auto it = request.find("execution_plan");
  return it != request.end() && it->is_object() ? *it : empty;
}

bool IsDiagnosticRequest(const Json& request) {
  const Json& plan = FindExecutionPlan(request);
  const auto it = plan.find("diagnostic");
  return it != plan.end() && it->is_boolean() && it->get<bool>();
}

namespace {

std::string planString(const Json& plan, const char* key, const char* fallback) {
  std::string value = fallback;
  ReadStringField(plan, key, value);
  return value;
}

// The identity fields that every report takes from the current request.
void stampIdentity(Json& report, const Json& request) {
  const Json& plan = FindExecutionPlan(request);
  std::string requestId;
  ReadStringField(request, "request_id", requestId);
  report["request_id"] = requestId;
  report["task_kind"] = planString(plan, "task_kind", "onnx");
  report["model_id"] = planString(plan, "model_id", "native.onnx");
  const auto planGeneration = plan.find("generation");
  if (planGeneration != plan.end() && planGeneration->is_number_integer()) {
    report["generation"] = *planGeneration;
  } else {
    const auto generation = request.is_object() ? request.find("generation") : request.end();
    report["generation"] = request.is_object() && generation != request.end() && generation->is_number_integer()
                               ? *generation
                               : Json(0);
  }
  report["requested_backend"] = planString(plan, "backend", "cpu");
}

}  // namespace

Json BuildExecutionReport(const Json& request, const ReportValues& values, const CpuGuardStatus& guard) {
  Json report = Json::object();
  stampIdentity(report, request);
  report["actual_backend"] = values.actualBackend;
  report["provider"] = values.provider;
  const bool adapterFound = values.adapter != nullptr && values.adapter->found;
  if (adapterFound) {
    report["device"] = values.adapter->description;
  } else {
    report["device"] = values.actualBackend == "cpu" ? "cpu" : "";
  }
  report["adapter_stable_id"] = adapterFound ? values.adapter->luid : "";
  Json attempts = Json::array();
  for (const auto& attempt : values.attempts) attempts.push_back(ProviderAttemptToJson(attempt));
  report["provider_attempts"] = std::move(attempts);
  report["provider_partition"] = "unavailable";
  report["cpu_threads"] = values.cpuThreads;
  report["actual_run_verified"] = values.actualRunVerified;
  report["worker_pid"] = static_cast<std::uint64_t>(::getpid());
  if (adapterFound) {
    report["device_id"] = values.adapter->adapterIndex;
    report["device_luid"] = values.adapter->luid;
    report["dedicated_video_memory"] = values.adapter->dedicatedVideoMemory;
    report["shared_system_memory"] = values.adapter->sharedSystemMemory;
  }
  const Json policy = DescribeCpuPolicy(guard);
  for (const auto& [key, value] : policy.items()) report[key] = value;
  report["fallback_reason"] = values.fallbackReason;
  return report;
}

Json BuildDefaultReport(const Json& request, int cpuThreads, const CpuGuardStatus& guard) {
  ReportValues values;
  values.cpuThreads = cpuThreads;
  values.actualBackend = "cpu";
  values.provider = "CPUExecutionProvider";
  return BuildExecutionReport(request, values, guard);
}

Json BuildMissingSessionReport(const Json& request, const CpuGuardStatus& guard) {
  ReportValues values;
  values.cpuThreads = ResolveCpuThreads(request);
  values.actualBackend = "unavailable";
  values.provider = "none";
  values.fallbackReason = "unknown_session";
  return BuildExecutionReport(request, values, guard);
}

Json RestampSessionReport(const Json& stored, const Json& request, bool verified) {
  Json report = stored;
  stampIdentity(report, request);
  report["actual_run_verified"] = verified;
  return report;
}

void AddRunTimings(Json& report, const RunTimings& timings) {
  if (timings.base64DecodeMs) report["base64_decode_ms"] = *timings.base64DecodeMs;
  if (timings.ortTensorCreateMs) report["ort_tensor_create_ms"] = *timings.ortTensorCreateMs;
  if (timings.ortRunMs) report["ort_run_ms"] = *timings.ortRunMs;
  if (timings.outputReadbackMs) report["output_readback_ms"] = *timings.outputReadbackMs;
  if (timings.tensorInputBytes) report["tensor_input_bytes"] = *timings.tensorInputBytes;
  if (timings.tensorOutputBytes) report["tensor_output_bytes"] = *timings.tensorOutputBytes;
}

}  // namespace worker
