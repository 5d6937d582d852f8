#pragma once

#include <onnxruntime_c_api.h>

#include <memory>
#include <string>

// The worker's access to ONNX Runtime: one API table and one environment per
// process, both obtained on first use and kept to the end.
namespace worker {

inline constexpr std::uint32_t kOrtApiVersion = 22;

// Null when the library cannot serve API version 22.
const OrtApi* GetOrtApi();
// Created once, on the first call, whether or not that succeeds; null on failure.
OrtEnv* CreateOrtEnvironment();

// The runtime's message for a failed status (empty for success); releases it.
std::string OrtStatusMessage(OrtStatus* status);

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

}  // namespace worker
