#pragma once

#include "worker/worker_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The small readers and writers every tensor operation of the worker shares:
// element types, shapes, byte counts, base64 and integer ids on the wire.
namespace worker {

using Json = nlohmann::json;

struct TensorDtype {
  std::int32_t onnxType = 0;
  std::size_t elementSize = 0;
};

// The dimensions under `key`: a non-empty array of integers, none negative.
Expected<std::vector<std::int64_t>> ParseTensorShape(const Json& object, const std::string& key);
bool ParseTensorDtype(std::string_view name, TensorDtype& dtype);
// The bytes of a tensor of that shape, refused when the count overflows.
Expected<std::uint64_t> TensorByteCount(const std::vector<std::int64_t>& dims, std::size_t elementSize);

// Decodes into `bytes`, reusing its pages; empty on a failure.
Expected<void> DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes);
std::string EncodeBase64(const std::uint8_t* data, std::size_t size);
inline std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
  return EncodeBase64(bytes.data(), bytes.size());
}

// A wire tensor's elements under "data_base64": the line reader hands them over decoded (a binary
// value), any other base64 text is decoded here.
bool HasTensorData(const Json& object);
// The decoded bytes: the binary in place, or the text decoded into `decoded`; the decoder's
// failure when the text does not decode.
Expected<const std::vector<std::uint8_t>*> TensorDataBytes(const Json& object, std::vector<std::uint8_t>& decoded);

std::vector<std::uint8_t> PackUInt64LittleEndian(const std::vector<std::uint64_t>& words);
std::vector<std::uint8_t> PackUInt32LittleEndian(const std::vector<std::uint32_t>& words);

// A JSON integer (signed or unsigned) as an unsigned 64-bit value; negative values
// wrap and so name no session.
bool ReadUInt64Field(const Json& object, const std::string& key, std::uint64_t& value);
// A string member, or false when it is absent or of another type.
bool ReadStringField(const Json& object, const std::string& key, std::string& value);
bool ContainsName(const std::vector<std::string>& names, std::string_view name);

bool IsDeadlineExceeded(const Json& request);
std::int64_t UnixTimeMs();

}  // namespace worker
