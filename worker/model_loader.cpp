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

// Copies the session's input or output names; false with the runtime's message.
bool readNames(OrtSession* session, bool inputs, std::vector<std::string>& names, std::string& error,
               std::string& fallback) {
  const OrtApi* api = GetOrtApi();
  const char* kind = inputs ? "input" : "output";
  OrtAllocator* allocator = nullptr;
  if (OrtStatus* status = api->GetAllocatorWithDefaultOptions(&allocator)) {
    error = OrtStatusMessage(status);
    fallback = "session_metadata_allocator:" + error;
    return false;
  }
  std::size_t count = 0;
  if (OrtStatus* status = inputs ? api->SessionGetInputCount(session, &count)
                                 : api->SessionGetOutputCount(session, &count)) {
    error = OrtStatusMessage(status);
    fallback = std::string("session_") + kind + "_count:" + error;
    return false;
  }
  for (std::size_t index = 0; index < count; ++index) {
    char* name = nullptr;
    if (OrtStatus* status = inputs ? api->SessionGetInputName(session, index, allocator, &name)
                                   : api->SessionGetOutputName(session, index, allocator, &name)) {
      error = OrtStatusMessage(status);
      fallback = std::string("session_") + kind + "_name:" + error;
      return false;
    }
    if (name == nullptr) {
      error = std::string("ONNX Runtime returned a null ") + kind + " name.";
      fallback = std::string("session_") + kind + "_name_null";
      return false;
    }
    names.emplace_back(name);
    OrtStatusMessage(api->AllocatorFree(allocator, name));
  }
  return true;
}

}  // namespace

bool AppendDirectMlProvider(OrtSessionOptions* options, int adapterIndex, std::string& error) {
  const void* providerApi = nullptr;
  if (OrtStatus* status = GetOrtApi()->GetExecutionProviderApi("DML", kOrtApiVersion, &providerApi)) {
    error = "directml_api_unavailable: " + OrtStatusMessage(status);
    return false;
  }
  if (providerApi == nullptr) {
    error = "directml_api_unavailable: provider API is null.";
    return false;
  }
  const auto* dml = static_cast<const DirectMlProviderApi*>(providerApi);
  if (OrtStatus* status = dml->SessionOptionsAppendExecutionProvider_DML(options, adapterIndex)) {
    error = "directml_append_failed: " + OrtStatusMessage(status);
    return false;
  }
  return true;
}

bool CreateCandidateSession(const Json& request, const std::string& path, bool useDirectMl, int adapterIndex,
                            OrtEnv* env, OrtSessionPtr& session, std::string& error) {
  const OrtApi* api = GetOrtApi();
  OrtSessionOptions* rawOptions = nullptr;
  if (OrtStatus* status = api->CreateSessionOptions(&rawOptions)) {
    error = OrtStatusMessage(status);
    return false;
  }
  std::unique_ptr<OrtSessionOptions, SessionOptionsRelease> options(rawOptions);
  const auto step = [&](OrtStatus* status) {
    if (status == nullptr) return true;
    error = OrtStatusMessage(status);
    return false;
  };
  if (!step(api->SetIntraOpNumThreads(options.get(), ResolveCpuThreads(request)))) return false;
  if (!step(api->SetInterOpNumThreads(options.get(), 1))) return false;
  // Denormals flushed to zero on the pool threads (see FlushDenormalsOnThisThread).
  if (!step(api->AddSessionConfigEntry(options.get(), platform::kOrtDenormalAsZeroKey, "1"))) return false;
  if (!step(api->SetSessionExecutionMode(options.get(), ORT_SEQUENTIAL))) return false;
  if (useDirectMl && !step(api->DisableMemPattern(options.get()))) return false;
  if (!step(api->DisableCpuMemArena(options.get()))) return false;
  if (!step(api->SetSessionGraphOptimizationLevel(options.get(), ORT_ENABLE_ALL))) return false;
  if (useDirectMl && !AppendDirectMlProvider(options.get(), adapterIndex, error)) return false;
  OrtSession* raw = nullptr;
  OrtStatus* status = api->CreateSession(env, path.c_str(), options.get(), &raw);
  session.reset(raw);
  if (status != nullptr) {
    session.reset();
    error = OrtStatusMessage(status);
    return false;
  }
  return true;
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
      tried = true;
      outcome.ok = CreateCandidateSession(request, path, false, -1, env, outcome.session, createError);
    } else {
      attempt.reason = "cpu_cap_unavailable:" + (guard.evidence.empty() ? std::string("unverified") : guard.evidence);
    }
  } else if (backend == "directml") {
    outcome.adapter = FindDirectMlAdapter(environment.enumerateAdapters());
    if (outcome.adapter.found) {
      attempt.available = true;
      tried = true;
      outcome.ok = CreateCandidateSession(request, path, true, outcome.adapter.adapterIndex, env, outcome.session,
                                          createError);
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
  std::string nameFallback;
  if (!readNames(winner.session.get(), true, record->inputs, outcome.error, nameFallback) ||
      !readNames(winner.session.get(), false, record->outputs, outcome.error, nameFallback)) {
    outcome.report = RestampSessionReport(report, request, false);
    outcome.report["fallback_reason"] = nameFallback;
    return outcome;
  }
  record->session = std::move(winner.session);
  record->storedReport = report;
  outcome.ok = true;
  outcome.sessionId = nextSessionId++;
  outcome.report = std::move(report);
  sessions.emplace(outcome.sessionId, std::move(record));
  return outcome;
}

}  // namespace worker
