#include "worker/request_line.h"

#include <algorithm>

#include "common/base64.h"
#include "common/json_line.h"
#include "worker/execution_report.h"

namespace worker {

namespace {

// Room for the small members that follow a tensor without growing the line again.
constexpr std::size_t kTensorSlack = 64 * 1024;
// Tensor bytes per written piece of base64 text: a multiple of three, so that the pieces join into
// the text of the whole; a mebibyte of text, a pipe's buffer.
constexpr std::size_t kPieceBytes = 3 << 18;

void appendScalar(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Without a sink the whole line is made in `out`; with one, each tensor's text goes to the sink in
// pieces as it is encoded, after the text before it, and `out` holds the rest.
void append(std::string& out, const Json& value, const LineSink* sink) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ',';
      first = false;
      appendScalar(out, Json(key));
      out += ':';
      append(out, member, sink);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      append(out, value[i], sink);
    }
    out += ']';
  } else if (value.is_binary() && sink) {
    const auto& bytes = value.get_binary();
    out += '"';
    (*sink)(out);
    // Sized once per tensor: the pieces overwrite one another.
    out.resize(common::base64::encodedSize(std::min(kPieceBytes, bytes.size())));
    for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes) {
      const std::size_t count = std::min(kPieceBytes, bytes.size() - at);
      common::base64::encode(bytes.data() + at, count, out.data());
      (*sink)(std::string_view(out.data(), common::base64::encodedSize(count)));
    }
    out.assign(1, '"');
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
    const Expected<void> decoded = DecodeBase64(text, bytes);
    parsed.base64DecodeMs += ElapsedMsSince(start);
    if (!decoded) return std::nullopt;
    return bytes;
  }, common::JsonLineLimits{kRequestTextMaxBytes, kRequestMaxValues});
  return parsed;
}

std::string SerializeLine(const Json& object) {
  std::string out;
  append(out, object, nullptr);
  return out;
}

void SerializeLine(const Json& object, std::string& out) {
  out.clear();
  append(out, object, nullptr);
}

void SerializeLine(const Json& object, std::string& scratch, const LineSink& sink) {
  scratch.clear();
  append(scratch, object, &sink);
}

}  // namespace worker
