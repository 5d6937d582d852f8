#include "app/core/history/record_revision_set.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <stdexcept>

namespace app {

RecordRevisionSet::RecordRevisionSet(size_t expected)
    : slots_(std::bit_ceil(std::max<size_t>(16, expected * 2))) {}

std::uint64_t RecordRevisionSet::hashOf(std::string_view id, std::int64_t revision) {
  std::uint64_t h = std::hash<std::string_view>{}(id) ^ (static_cast<std::uint64_t>(revision) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 29;  // the table is indexed by the low bits: spread the revision's high bits into them
  return h == 0 ? 1 : h;
}

size_t RecordRevisionSet::find(std::uint64_t hash, std::string_view id, std::int64_t revision) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == 0) return i;
    if (s.hash == hash && s.revision == revision && std::string_view(keys_).substr(s.offset, s.length) == id) return i;
  }
}

void RecordRevisionSet::insert(std::string_view id, std::int64_t revision) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = hashOf(id, revision);
  Slot& slot = slots_[find(hash, id, revision)];
  if (slot.hash != 0) return;
  if (keys_.size() + id.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("record revision set: keys too long");
  slot = Slot{hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(id.size()), revision};
  keys_.append(id);
  ++count_;
}

bool RecordRevisionSet::contains(std::string_view id, std::int64_t revision) const {
  return slots_[find(hashOf(id, revision), id, revision)].hash != 0;
}

void RecordRevisionSet::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    size_t i = s.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace app
