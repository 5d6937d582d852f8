#pragma once

#include <ggml-backend.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The Vulkan device a translation load may offload to, or why there is none.
struct VulkanProbeResult {
  ggml_backend_dev_t device = nullptr;
  std::string deviceDescription;
  std::string reason;  // "", "vulkan_loader_unavailable" or "vulkan_no_device"
};

struct VulkanCandidate {
  bool integrated = false;
  std::size_t freeMemory = 0;
};

// Index of the device to take: a dedicated GPU before an integrated one, then the one with more
// free memory; on a tie the earlier one stays.
std::optional<std::size_t> pickVulkanDevice(const std::vector<VulkanCandidate>& candidates);

// Once per process, before ggml builds its backend registry: tests whether the Vulkan loader
// library exists, sets GGML_DISABLE_VULKAN to "1" when it does not (removes it when it does), and
// initialises llama.cpp. The first load decides this for the whole process, whatever it asks for.
void ensureLlamaBackend();
bool vulkanLoaderAvailable();

// The best GPU or integrated GPU of ggml's "Vulkan" backend.
VulkanProbeResult probeVulkanBackend();

}  // namespace host
