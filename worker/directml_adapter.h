#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Choice of the graphics adapter for DirectML. There is no DXGI on Linux, so the
// system enumeration is empty; the choice runs over whatever list it is given.
namespace worker {

struct AdapterRecord {
  bool descriptionReadable = true;
  bool software = false;
  std::string description;
  std::uint32_t luidHighPart = 0;
  std::uint32_t luidLowPart = 0;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
};

// What one enumeration of the adapters produced: a factory failure, or the adapters
// listed before the enumeration ended (with the result code when it stopped early).
struct AdapterEnumeration {
  std::optional<std::uint32_t> factoryFailure;
  std::vector<AdapterRecord> adapters;
  std::optional<std::uint32_t> enumerationFailure;
};

struct DirectMlAdapterInfo {
  bool found = false;
  std::int32_t adapterIndex = -1;
  std::string description;
  std::string luid;
  std::uint64_t dedicatedVideoMemory = 0;
  std::uint64_t sharedSystemMemory = 0;
  std::string reason;
};

AdapterEnumeration EnumerateSystemAdapters();
DirectMlAdapterInfo FindDirectMlAdapter(const AdapterEnumeration& enumeration);
std::string FormatAdapterLuid(std::uint32_t highPart, std::uint32_t lowPart);

}  // namespace worker
