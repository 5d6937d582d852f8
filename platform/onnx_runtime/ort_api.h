#pragma once

#include <onnxruntime_c_api.h>

#include <cstdint>
#include <memory>
#include <string>

// A process's access to ONNX Runtime: one API table and one environment, both obtained on first
// use and kept to the end. Shared by the host's inference service and the inference worker.
namespace platform {

inline constexpr std::uint32_t kOrtApiVersion = 22;

// Null when the library cannot serve API version 22; asked once.
const OrtApi* GetOrtApi();
// The process's environment, created by the first call with that call's log id; a failed
// creation is not retried and leaves it null for the life of the process.
OrtEnv* CreateOrtEnvironment(const char* logId);
// The version of the library this process has loaded, as it reports it ("1.30.0").
std::string OrtVersion();
// The runtime's message for a failed status (empty for success); releases the status.
std::string OrtStatusMessage(OrtStatus* status);

// Tiny weights of converted models make denormal operands, which cost the CPU many times the
// normal time per multiply. The session option flushes them on the runtime's pool threads; the
// thread that calls Run computes too and is flushed by this call before each run.
inline constexpr char kOrtDenormalAsZeroKey[] = "session.set_denormal_as_zero";
void FlushDenormalsOnThisThread();
// By default the runtime's pool threads spin while they wait for work. Where the CPUs are shared
// (the worker's CPU cap, other programs, the app's own pixel work) the spinning threads take the
// time of the one that still computes, and every parallel step waits for that one: a screenshot's
// OCR took 1.6 to 2.6 times as long at a load of 10 to 20. Blocking costs a wake-up per step.
inline constexpr char kOrtIntraOpSpinningKey[] = "session.intra_op.allow_spinning";

struct OrtValueRelease {
  void operator()(OrtValue* value) const { GetOrtApi()->ReleaseValue(value); }
};
struct OrtMemoryInfoRelease {
  void operator()(OrtMemoryInfo* info) const { GetOrtApi()->ReleaseMemoryInfo(info); }
};
struct OrtSessionRelease {
  void operator()(OrtSession* session) const { GetOrtApi()->ReleaseSession(session); }
};
using OrtValuePtr = std::unique_ptr<OrtValue, OrtValueRelease>;
using OrtMemoryInfoPtr = std::unique_ptr<OrtMemoryInfo, OrtMemoryInfoRelease>;
using OrtSessionPtr = std::unique_ptr<OrtSession, OrtSessionRelease>;

}  // namespace platform
