#include "worker/directml_adapter.h"

#include <cstdio>

namespace worker {

AdapterEnumeration EnumerateSystemAdapters() { return {}; }

std::string FormatAdapterLuid(std::uint32_t highPart, std::uint32_t lowPart) {
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", highPart, lowPart);
  return text;
}

DirectMlAdapterInfo FindDirectMlAdapter(const AdapterEnumeration& enumeration) {
  DirectMlAdapterInfo info;
  if (enumeration.factoryFailure) {
    info.reason = "directml_adapter_factory_failed:" + std::to_string(*enumeration.factoryFailure);
    return info;
  }
  const AdapterRecord* chosen = nullptr;
  std::int32_t hardwareIndex = 0;
  for (const auto& adapter : enumeration.adapters) {
    if (!adapter.descriptionReadable || adapter.software) continue;
    const bool better = chosen == nullptr || adapter.dedicatedVideoMemory > chosen->dedicatedVideoMemory ||
                        (adapter.dedicatedVideoMemory == chosen->dedicatedVideoMemory &&
                         adapter.sharedSystemMemory > chosen->sharedSystemMemory);
    if (better) {
      chosen = &adapter;
      info.adapterIndex = hardwareIndex;
    }
    ++hardwareIndex;
  }
  if (enumeration.enumerationFailure) {
    info.reason = "directml_adapter_enumeration_failed:" + std::to_string(*enumeration.enumerationFailure);
  }
  if (chosen == nullptr) {
    if (!enumeration.enumerationFailure) info.reason = "directml_no_hardware_adapter";
    info.adapterIndex = -1;
    return info;
  }
  info.found = true;
  info.luid = FormatAdapterLuid(chosen->luidHighPart, chosen->luidLowPart);
  info.description = chosen->description;
  info.dedicatedVideoMemory = chosen->dedicatedVideoMemory;
  info.sharedSystemMemory = chosen->sharedSystemMemory;
  return info;
}

}  // namespace worker
