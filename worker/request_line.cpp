#include "worker/request_line.h"

#include "common/base64.h"
#include "common/json_line.h"
#include "worker/execution_report.h"

namespace worker {

namespace {

// Room for the small members that follow a tensor without growing the line again.
constexpr std::size_t kTensorSlack = 64 * 1024;

void appendScalar(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append(std::string& out, const Json& value) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ',';
      first = false;
      appendScalar(out, Json(key));
      out += ':';
      append(out, member);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      append(out, value[i]);
    }
    out += ']';
  } else if (value.is_binary()) {
    const auto& bytes = value.get_binary();
    const auto size = common::base64::encodedSize(bytes.size());
    out.reserve(out.size() + size + kTensorSlack);
    out += '"';
    const auto at = out.size();
    out.resize(at + size);
    common::base64::encode(bytes.data(), bytes.size(), out.data() + at);
    out += '"';
  } else {
    appendScalar(out, value);
  }
}

}  // namespace

RequestLine ParseRequestLine(std::string_view line, std::vector<std::uint8_t>* spare) {
  RequestLine parsed;
  parsed.value = common::parseJsonLine<Json>(line, [&](std::string_view text) -> std::optional<Json::binary_t> {
    const auto start = MonotonicNow();
    Json::binary_t bytes;
    if (spare) static_cast<std::vector<std::uint8_t>&>(bytes) = std::exchange(*spare, {});
    std::string error;
    const bool decoded = DecodeBase64(text, bytes, error);
    parsed.base64DecodeMs += ElapsedMsSince(start);
    if (!decoded) return std::nullopt;
    return bytes;
  });
  return parsed;
}

std::string SerializeLine(const Json& object) {
  std::string out;
  append(out, object);
  return out;
}

void SerializeLine(const Json& object, std::string& out) {
  out.clear();
  append(out, object);
}

}  // namespace worker
