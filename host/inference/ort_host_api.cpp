#include "host/inference/ort_host_api.h"

namespace host {

const OrtApi* hostOrtApi() {
  static const OrtApi* const api = OrtGetApiBase()->GetApi(kHostOrtApiVersion);
  return api;
}

OrtEnv* hostOrtEnvironment() {
  static OrtEnv* const env = []() -> OrtEnv* {
    const OrtApi* api = hostOrtApi();
    if (api == nullptr) return nullptr;
    OrtEnv* created = nullptr;
    if (OrtStatus* status = api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "tolvane", &created)) {
      api->ReleaseStatus(status);
      return nullptr;
    }
    return created;
  }();
  return env;
}

std::string ortStatusMessage(OrtStatus* status) {
  if (status == nullptr) return {};
  const char* text = hostOrtApi()->GetErrorMessage(status);
  std::string message = text != nullptr ? text : "";
  hostOrtApi()->ReleaseStatus(status);
  return message;
}

}  // namespace host
