#include "platform/onnx_runtime/ort_api.h"

#if defined(__x86_64__) || defined(__i386__)
#include <pmmintrin.h>
#endif

namespace platform {

const OrtApi* GetOrtApi() {
  static const OrtApi* const api = OrtGetApiBase()->GetApi(kOrtApiVersion);
  return api;
}

OrtEnv* CreateOrtEnvironment(const char* logId) {
  static OrtEnv* const env = [logId]() -> OrtEnv* {
    const OrtApi* api = GetOrtApi();
    if (api == nullptr) return nullptr;
    OrtEnv* created = nullptr;
    if (OrtStatus* status = api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, logId, &created)) {
      api->ReleaseStatus(status);
      return nullptr;
    }
    return created;
  }();
  return env;
}

std::string OrtVersion() { return OrtGetApiBase()->GetVersionString(); }

std::string OrtStatusMessage(OrtStatus* status) {
  if (status == nullptr) return {};
  const char* text = GetOrtApi()->GetErrorMessage(status);
  std::string message = text != nullptr ? text : "";
  GetOrtApi()->ReleaseStatus(status);
  return message;
}

void FlushDenormalsOnThisThread() {
#if defined(__x86_64__) || defined(__i386__)
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

}  // namespace platform
