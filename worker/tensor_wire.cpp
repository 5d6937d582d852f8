#include "worker/tensor_wire.h"

#include "common/base64.h"
#include "common/json_line.h"

#include <array>
#include <chrono>
#include <limits>

namespace worker {

Expected<std::vector<std::int64_t>> ParseTensorShape(const Json& object, const std::string& key) {
  const auto it = object.is_object() ? object.find(key) : object.end();
  if (!object.is_object() || it == object.end() || !it->is_array() || it->empty())
    return InvalidTensor(key + " must be a non-empty array.");
  std::vector<std::int64_t> dims;
  dims.reserve(it->size());
  for (const Json& element : *it) {
    if (!element.is_number_integer()) return InvalidTensor(key + " dimensions must be integers.");
    // An unsigned value above INT64_MAX reads as negative, as the wire contract says.
    const auto dim = element.is_number_unsigned() ? static_cast<std::int64_t>(element.get<std::uint64_t>())
                                                  : element.get<std::int64_t>();
    if (dim < 0) return InvalidTensor(key + " dimensions must not be negative.");
    dims.push_back(dim);
  }
  return dims;
}

bool ParseTensorDtype(std::string_view name, TensorDtype& dtype) {
  if (name == "float32") {
    dtype = {1, 4};
  } else if (name == "int64") {
    dtype = {7, 8};
  } else if (name == "bool") {
    dtype = {9, 1};
  } else {
    return false;
  }
  return true;
}

Expected<std::uint64_t> TensorByteCount(const std::vector<std::int64_t>& dims, std::size_t elementSize) {
  if (dims.empty() || elementSize == 0) return InvalidTensor("invalid tensor shape or element size.");
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t product = 1;
  for (const auto dim : dims) {
    if (dim < 0) return InvalidTensor("tensor shape overflows size_t.");
    const auto d = static_cast<std::uint64_t>(dim);
    if (d != 0 && product > kMax / d) return InvalidTensor("tensor shape overflows size_t.");
    product *= d;
  }
  if (product > kMax / elementSize) return InvalidTensor("tensor byte count overflows size_t.");
  return product * elementSize;
}

Expected<void> DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  bytes.resize(common::base64::decodedCapacity(text.size()));
  std::size_t written = 0;
  const auto fault = common::base64::decode(text, bytes.data(), written);
  bytes.resize(written);
  const char* message = nullptr;
  switch (fault) {
    case common::base64::DecodeError::none: return {};
    case common::base64::DecodeError::length: message = "base64 length is invalid."; break;
    case common::base64::DecodeError::padding: message = "base64 padding is invalid."; break;
    case common::base64::DecodeError::data: message = "base64 data is invalid."; break;
  }
  bytes.clear();
  return InvalidTensor(message);
}

std::string EncodeBase64(const std::uint8_t* data, std::size_t size) {
  std::string text(common::base64::encodedSize(size), '\0');
  common::base64::encode(data, size, text.data());
  return text;
}

bool HasTensorData(const Json& object) {
  const auto it = object.find(common::kBase64DataKey);
  return it != object.end() && (it->is_string() || it->is_binary());
}

Expected<const std::vector<std::uint8_t>*> TensorDataBytes(const Json& object, std::vector<std::uint8_t>& decoded) {
  const auto it = object.find(common::kBase64DataKey);
  if (it != object.end() && it->is_binary()) return &it->get_binary();
  if (it == object.end() || !it->is_string()) return InvalidTensor("data_base64 must be base64 text.");
  if (auto done = DecodeBase64(it->get_ref<const std::string&>(), decoded); !done) return done.error();
  return &decoded;
}

namespace {

template <class Word>
std::vector<std::uint8_t> packLittleEndian(const std::vector<Word>& words) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * sizeof(Word));
  for (const Word word : words) {
    for (std::size_t b = 0; b < sizeof(Word); ++b) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> PackUInt64LittleEndian(const std::vector<std::uint64_t>& words) {
  return packLittleEndian(words);
}

std::vector<std::uint8_t> PackUInt32LittleEndian(const std::vector<std::uint32_t>& words) {
  return packLittleEndian(words);
}

bool ReadUInt64Field(const Json& object, const std::string& key, std::uint64_t& value) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  value = it->is_number_unsigned() ? it->get<std::uint64_t>()
                                   : static_cast<std::uint64_t>(it->get<std::int64_t>());
  return true;
}

bool ReadStringField(const Json& object, const std::string& key, std::string& value) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  value = it->get<std::string>();
  return true;
}

bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

std::int64_t UnixTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool IsDeadlineExceeded(const Json& request) {
  if (!request.is_object()) return false;
  const auto it = request.find("deadline_ms");
  if (it == request.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned()) {
    const auto deadline = it->get<std::uint64_t>();
    return deadline > 0 && static_cast<std::uint64_t>(UnixTimeMs()) >= deadline;
  }
  const auto deadline = it->get<std::int64_t>();
  return deadline > 0 && UnixTimeMs() >= deadline;
}

}  // namespace worker
