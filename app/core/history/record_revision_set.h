#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A set of (record id, revision) pairs for one pass of membership look-ups over many records: one
// flat table of 64-bit hashes with the keys kept in a single buffer and compared on a hit, so neither
// an insert nor a look-up allocates per key.
class RecordRevisionSet {
 public:
  explicit RecordRevisionSet(size_t expected = 0);

  void insert(std::string_view id, std::int64_t revision);
  bool contains(std::string_view id, std::int64_t revision) const;
  size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::int64_t revision = 0;
  };
  static std::uint64_t hashOf(std::string_view id, std::int64_t revision);
  // The slot holding the key, or the empty slot where it would go.
  size_t find(std::uint64_t hash, std::string_view id, std::int64_t revision) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::string keys_;
  size_t count_ = 0;
};

}  // namespace app
