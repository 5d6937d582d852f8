// The inference service as a module of its own, opened by the host on first use: ONNX Runtime,
// llama.cpp and ggml are then no part of the host's start.
#include "host/inference/inference_host.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) host::InferenceService* tolvane_inference_service(
    bool (*cpuGuardInForce)(), int logicalProcessors) {
  return new host::InferenceHost(cpuGuardInForce, logicalProcessors);
}

static_assert(std::is_same_v<decltype(&tolvane_inference_service), host::InferenceServiceFactory>);
