#include "platform/onnx_runtime/ort_api.h"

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

std::string OrtStatusMessage(OrtStatus* status) {
  if (status == nullptr) return {};
  const char* text = GetOrtApi()->GetErrorMessage(status);
  std::string message = text != nullptr ? text : "";
  GetOrtApi()->ReleaseStatus(status);
  return message;
}

}  // namespace platform
