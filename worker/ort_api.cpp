#include "worker/ort_api.h"

namespace worker {

const OrtApi* GetOrtApi() {
  static const OrtApi* api = OrtGetApiBase()->GetApi(kOrtApiVersion);
  return api;
}

OrtEnv* CreateOrtEnvironment() {
  static OrtEnv* env = [] {
    OrtEnv* created = nullptr;
    if (OrtStatus* status = GetOrtApi()->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "tolvane-inference-worker", &created)) {
      GetOrtApi()->ReleaseStatus(status);
      return static_cast<OrtEnv*>(nullptr);
    }
    return created;
  }();
  return env;
}

std::string OrtStatusMessage(OrtStatus* status) {
  if (status == nullptr) return {};
  const char* text = GetOrtApi()->GetErrorMessage(status);
  std::string message = text ? text : "";
  GetOrtApi()->ReleaseStatus(status);
  return message;
}

}  // namespace worker
