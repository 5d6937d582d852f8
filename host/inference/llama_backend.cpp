#include "host/inference/llama_backend.h"

#include <dlfcn.h>
#include <ggml.h>
#include <llama.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace host {

namespace {

constexpr char kVulkanLoader[] = "libvulkan.so.1";
constexpr char kDisableVulkan[] = "GGML_DISABLE_VULKAN";

std::atomic<bool> loaderAvailable{false};
std::once_flag backendOnce;

// llama.cpp reports every tensor and parameter on load; only its warnings and errors are kept.
void logWarningsAndErrors(ggml_log_level level, const char* text, void* /*data*/) {
  if (level == GGML_LOG_LEVEL_WARN || level == GGML_LOG_LEVEL_ERROR) std::fputs(text, stderr);
}

}  // namespace

std::optional<std::size_t> pickVulkanDevice(const std::vector<VulkanCandidate>& candidates) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!best) {
      best = i;
      continue;
    }
    const VulkanCandidate& kept = candidates[*best];
    const VulkanCandidate& next = candidates[i];
    const bool dedicatedOverIntegrated = kept.integrated && !next.integrated;
    const bool moreMemory = kept.integrated == next.integrated && next.freeMemory > kept.freeMemory;
    if (dedicatedOverIntegrated || moreMemory) best = i;
  }
  return best;
}

void ensureLlamaBackend() {
  std::call_once(backendOnce, [] {
    // Only whether the loader exists matters: ggml's Vulkan backend binds to it lazily.
    void* loader = dlopen(kVulkanLoader, RTLD_NOW | RTLD_LOCAL);
    if (loader != nullptr) {
      dlclose(loader);
      unsetenv(kDisableVulkan);
    } else {
      setenv(kDisableVulkan, "1", 1);
    }
    loaderAvailable = loader != nullptr;
    llama_log_set(logWarningsAndErrors, nullptr);
    llama_backend_init();
  });
}

bool vulkanLoaderAvailable() { return loaderAvailable.load(); }

VulkanProbeResult probeVulkanBackend() {
  VulkanProbeResult result;
  if (!vulkanLoaderAvailable()) {
    result.reason = "vulkan_loader_unavailable";
    return result;
  }
  std::vector<ggml_backend_dev_t> devices;
  std::vector<VulkanCandidate> candidates;
  for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = ggml_backend_dev_get(i);
    const enum ggml_backend_dev_type type = ggml_backend_dev_type(device);
    if (type != GGML_BACKEND_DEVICE_TYPE_GPU && type != GGML_BACKEND_DEVICE_TYPE_IGPU) continue;
    const char* backend = ggml_backend_reg_name(ggml_backend_dev_backend_reg(device));
    if (backend == nullptr || std::strcmp(backend, "Vulkan") != 0) continue;
    std::size_t free = 0;
    std::size_t total = 0;
    ggml_backend_dev_memory(device, &free, &total);
    devices.push_back(device);
    candidates.push_back({type == GGML_BACKEND_DEVICE_TYPE_IGPU, free});
  }
  const std::optional<std::size_t> chosen = pickVulkanDevice(candidates);
  if (!chosen) {
    result.reason = "vulkan_no_device";
    return result;
  }
  result.device = devices[*chosen];
  const char* description = ggml_backend_dev_description(result.device);
  result.deviceDescription = description != nullptr ? description : "";
  return result;
}

}  // namespace host
