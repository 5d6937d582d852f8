#include "worker/model_loader.h"

#include "worker/cpu_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace worker {

namespace {

// A path that opens as something other than a regular file (a FIFO, a device, a folder) is
// refused before the runtime opens it: its own blocking open would wait on a FIFO for ever.
// Opened without blocking, so the check itself cannot hang. A path that does not open at all
// is left to the runtime, which names the reason.
bool opensAsOtherThanRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return !regular;
}

// The first entry of the runtime's DirectML provider API table.
struct DirectMlProviderApi {
  OrtStatus*(ORT_API_CALL* SessionOptionsAppendExecutionProvider_DML)(OrtSessionOptions* options,
                                                                      int deviceId) NO_EXCEPTION;
};

struct SessionOptionsRelease {
  void operator()(OrtSessionOptions* options) const { GetOrtApi()->ReleaseSessionOptions(options); }
};

Json failureReport(const Json& request, int cpuThreads, const std::string& fallback,
                   std::vector<ProviderAttempt> attempts, const CpuGuardCheck& checkGuard) {
  ReportValues values;
  values.cpuThreads = cpuThreads;
  values.actualBackend = "unavailable";
  values.provider = "none";
  values.fallbackReason = fallback;
  values.attempts = std::move(attempts);
  return BuildExecutionReport(request, values, checkGuard());
}

// Copies the session's input or output names. A failure's code is the report's fallback reason
// for it, its message the runtime's.
Expected<std::vector<std::string>> readNames(OrtSession* session, bool inputs) {
  const OrtApi* api = GetOrtApi();
  const std::string kind = inputs ? "input" : "output";
  const auto failed = [](std::string reason, const std::string& message) {
    return WorkerError{std::move(reason), message};
  };
  OrtAllocator* allocator = nullptr;
  if (OrtStatus* status = api->GetAllocatorWithDefaultOptions(&allocator)) {
    const std::string message = OrtStatusMessage(status);
    return failed("session_metadata_allocator:" + message, message);
  }
  std::size_t count = 0;
  if (OrtStatus* status = inputs ? api->SessionGetInputCount(session, &count)
                                 : api->SessionGetOutputCount(session, &count)) {
    const std::string message = OrtStatusMessage(status);
    return failed("session_" + kind + "_count:" + message, message);
  }
  std::vector<std::string> names;
  for (std::size_t index = 0; index < count; ++index) {
    char* name = nullptr;
    if (OrtStatus* status = inputs ? api->SessionGetInputName(session, index, allocator, &name)
                                   : api->SessionGetOutputName(session, index, allocator, &name)) {
      const std::string message = OrtStatusMessage(status);
      return failed("session_" + kind + "_name:" + message, message);
    }
    if (name == nullptr) return failed("session_" + kind + "_name_null", "ONNX Runtime returned a null " + kind + " name.");
    names.emplace_back(name);
    OrtStatusMessage(api->AllocatorFree(allocator, name));
  }
  return names;
}

}  // namespace

Expected<void> AppendDirectMlProvider(OrtSessionOptions* options, int adapterIndex) {
  const void* providerApi = nullptr;
  if (OrtStatus* status = GetOrtApi()->GetExecutionProviderApi("DML", kOrtApiVersion, &providerApi))
    return RuntimeFailure("directml_api_unavailable: " + OrtStatusMessage(status));
  if (providerApi == nullptr) return RuntimeFailure("directml_api_unavailable: provider API is null.");
  const auto* dml = static_cast<const DirectMlProviderApi*>(providerApi);
  if (OrtStatus* status = dml->SessionOptionsAppendExecutionProvider_DML(options, adapterIndex))
    return RuntimeFailure("directml_append_failed: " + OrtStatusMessage(status));
  return {};
}

Expected<OrtSessionPtr> CreateCandidateSession(const Json& request, const std::string& path, bool useDirectMl,
                                               int adapterIndex, OrtEnv* env) {
  const OrtApi* api = GetOrtApi();
  OrtSessionOptions* rawOptions = nullptr;
  if (OrtStatus* status = api->CreateSessionOptions(&rawOptions)) return RuntimeFailure(status);
  std::unique_ptr<OrtSessionOptions, SessionOptionsRelease> options(rawOptions);
  // Each option in turn; the first the runtime refuses ends the attempt.
  OrtStatus* refused = api->SetIntraOpNumThreads(options.get(), ResolveCpuThreads(request));
  if (!refused) refused = api->SetInterOpNumThreads(options.get(), 1);
  // Denormals flushed to zero on the pool threads (see FlushDenormalsOnThisThread).
  if (!refused) refused = api->AddSessionConfigEntry(options.get(), platform::kOrtDenormalAsZeroKey, "1");
  // Pool threads block between tasks (see kOrtIntraOpSpinningKey).
  if (!refused) refused = api->AddSessionConfigEntry(options.get(), platform::kOrtIntraOpSpinningKey, "0");
  if (!refused) refused = api->SetSessionExecutionMode(options.get(), ORT_SEQUENTIAL);
  if (!refused && useDirectMl) refused = api->DisableMemPattern(options.get());
  if (!refused) refused = api->DisableCpuMemArena(options.get());
  if (!refused) refused = api->SetSessionGraphOptimizationLevel(options.get(), ORT_ENABLE_ALL);
  if (refused) return RuntimeFailure(refused);
  if (useDirectMl) {
    if (auto appended = AppendDirectMlProvider(options.get(), adapterIndex); !appended) return appended.error();
  }
  OrtSession* raw = nullptr;
  OrtStatus* status = api->CreateSession(env, path.c_str(), options.get(), &raw);
  OrtSessionPtr session(raw);
  if (status != nullptr) return RuntimeFailure(status);
  return session;
}

CandidateOutcome CheckProviderAvailability(const Json& request, const std::string& path,
                                           const ProviderCandidate& candidate, OrtEnv* env,
                                           const CpuGuardStatus& guard, const LoadEnvironment& environment) {
  CandidateOutcome outcome;
  ProviderAttempt& attempt = outcome.attempt;
  attempt.backend = candidate.backend;
  attempt.providerName = candidate.providerName;
  const auto& backend = candidate.backend;
  bool tried = false;
  std::string createError;
  const auto create = [&](bool useDirectMl, int adapterIndex) {
    tried = true;
    Expected<OrtSessionPtr> created = CreateCandidateSession(request, path, useDirectMl, adapterIndex, env);
    if (!created) {
      createError = created.error().message;
      return false;
    }
    outcome.session = std::move(created).value();
    return true;
  };
  if (backend == "vulkan") {
    attempt.reason = "task_type_mismatch_vulkan_not_onnx_runtime";
  } else if (backend == "windows_ml") {
    attempt.reason = "windows_ml_provider_unavailable_not_verified";
  } else if (backend == "openvino") {
    attempt.reason = "openvino_provider_unavailable";
  } else if (backend == "cuda") {
    attempt.reason = "cuda_provider_unavailable";
  } else if (backend == "cpu") {
    if (guard.capApplied) {
      attempt.available = true;
      outcome.ok = create(false, -1);
    } else {
      attempt.reason = "cpu_cap_unavailable:" + (guard.evidence.empty() ? std::string("unverified") : guard.evidence);
    }
  } else if (backend == "directml") {
    outcome.adapter = FindDirectMlAdapter(environment.enumerateAdapters());
    if (outcome.adapter.found) {
      attempt.available = true;
      outcome.ok = create(true, outcome.adapter.adapterIndex);
    } else {
      attempt.reason = outcome.adapter.reason.empty() ? "directml_adapter_unavailable" : outcome.adapter.reason;
    }
  } else {
    attempt.reason = "unknown_provider_candidate";
  }
  if (outcome.ok) {
    attempt.sessionCreated = true;
    return outcome;
  }
  if (tried) attempt.reason = createError;
  outcome.error = attempt.reason;
  return outcome;
}

LoadOutcome LoadModelSession(const Json& request, SessionTable& sessions, std::uint64_t& nextSessionId,
                             const LoadEnvironment& environment) {
  LoadOutcome outcome;
  const int cpuThreads = ResolveCpuThreads(request);
  std::string path;
  if (!ReadStringField(request, "path", path) || path.empty()) {
    outcome.error = "load_model requires path.";
    outcome.report = failureReport(request, cpuThreads, "invalid_model_path", {}, environment.checkCpuGuard);
    return outcome;
  }
  if (opensAsOtherThanRegularFile(path)) {
    outcome.error = "load_model path is not a regular file.";
    outcome.report = failureReport(request, cpuThreads, "invalid_model_path", {}, environment.checkCpuGuard);
    return outcome;
  }
  OrtEnv* env = GetOrtApi() ? CreateOrtEnvironment("tolvane-inference-worker") : nullptr;
  if (env == nullptr) {
    outcome.error = "ONNX Runtime API unavailable.";
    outcome.report = failureReport(request, cpuThreads, "ort_api_unavailable", {}, environment.checkCpuGuard);
    return outcome;
  }
  // Paths are UTF-8 already, which is what the runtime takes on this platform.
  const auto candidates = ResolveProviderCandidates(request);
  const CpuGuardStatus guard = environment.checkCpuGuard();

  std::vector<ProviderAttempt> attempts;
  std::string lastFailure;
  CandidateOutcome winner;
  for (const auto& candidate : candidates) {
    CandidateOutcome tried = CheckProviderAvailability(request, path, candidate, env, guard, environment);
    attempts.push_back(tried.attempt);
    if (tried.ok) {
      winner = std::move(tried);
      break;
    }
    lastFailure = tried.error.empty() ? tried.attempt.reason : tried.error;
  }
  if (!winner.ok) {
    outcome.error = "No provider session created.";
    for (const auto& attempt : attempts) {
      outcome.error += " [" + attempt.backend + ": " + (attempt.reason.empty() ? "failed" : attempt.reason) + "]";
    }
    outcome.report = failureReport(request, cpuThreads, candidates.empty() ? "no_provider_candidates" : lastFailure,
                                   attempts, environment.checkCpuGuard);
    return outcome;
  }

  std::string fallback;
  for (std::size_t i = 0; i + 1 < attempts.size(); ++i) {
    if (!attempts[i].reason.empty()) {
      fallback = "provider_fallback:" + attempts[i].reason;
      break;
    }
  }
  ReportValues values;
  values.cpuThreads = cpuThreads;
  values.actualBackend = winner.attempt.backend;
  values.provider = winner.attempt.providerName;
  values.fallbackReason = fallback;
  values.adapter = winner.adapter.found ? &winner.adapter : nullptr;
  values.attempts = attempts;
  Json report = BuildExecutionReport(request, values, environment.checkCpuGuard());

  auto record = std::make_unique<WorkerSession>();
  Expected<std::vector<std::string>> inputs = readNames(winner.session.get(), true);
  Expected<std::vector<std::string>> outputs = inputs ? readNames(winner.session.get(), false) : inputs;
  if (!outputs) {
    outcome.error = outputs.error().message;
    outcome.report = RestampSessionReport(report, request, false);
    outcome.report["fallback_reason"] = outputs.error().code;
    return outcome;
  }
  record->inputs = std::move(inputs).value();
  record->outputs = std::move(outputs).value();
  record->session = std::move(winner.session);
  record->storedReport = report;
  outcome.ok = true;
  outcome.sessionId = nextSessionId++;
  outcome.report = std::move(report);
  sessions.emplace(outcome.sessionId, std::move(record));
  return outcome;
}

}  // namespace worker
