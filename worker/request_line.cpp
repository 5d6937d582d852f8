#include "worker/request_line.h"

#include <vector>

namespace worker {

namespace {

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

constexpr std::string_view kDataKey = "\"data_base64\":\"";
// A NUL can only reach a parsed string through this escape, so a line without it
// cannot hold a marker of its own making.
constexpr std::string_view kMarkerEscape = "\\u0000";
constexpr std::string_view kMarkerText = std::string_view("\0b64:", 5);

// Puts the extracted data back where the markers stand; only this code writes a NUL
// into a parsed string, so any string that starts with the marker is one.
void restore(Json& value, const std::vector<std::string_view>& spans) {
  if (value.is_object() || value.is_array()) {
    for (auto& member : value) restore(member, spans);
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > kMarkerText.size() && std::string_view(text).substr(0, kMarkerText.size()) == kMarkerText) {
      const auto index = std::stoull(text.substr(kMarkerText.size()));
      if (index < spans.size()) value = std::string(spans[index]);
    }
  }
}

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
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    bool plain = text.size() >= 64;
    for (std::size_t i = 0; plain && i < text.size(); ++i) plain = isBase64Char(text[i]);
    if (plain) {
      out += '"';
      out += text;
      out += '"';
    } else {
      appendScalar(out, value);
    }
  } else {
    appendScalar(out, value);
  }
}

}  // namespace

Json ParseRequestLine(std::string_view line) {
  std::string rewritten;
  std::vector<std::string_view> spans;
  if (line.find(kMarkerEscape) == std::string_view::npos) {
    std::size_t copied = 0;
    for (auto at = line.find(kDataKey); at != std::string_view::npos; at = line.find(kDataKey, at)) {
      const auto begin = at + kDataKey.size();
      auto end = begin;
      while (end < line.size() && isBase64Char(line[end])) ++end;
      at = end;
      if (end == line.size() || line[end] != '"' || end - begin < 64) continue;
      rewritten.append(line.substr(copied, begin - copied));
      rewritten.append(kMarkerEscape).append("b64:").append(std::to_string(spans.size()));
      spans.push_back(line.substr(begin, end - begin));
      copied = end;
    }
    if (!spans.empty()) rewritten.append(line.substr(copied));
  }
  Json value = Json::parse(spans.empty() ? line : std::string_view(rewritten), nullptr, false, false);
  if (!spans.empty() && !value.is_discarded()) restore(value, spans);
  return value;
}

std::string SerializeLine(const Json& object) {
  std::string out;
  append(out, object);
  return out;
}

}  // namespace worker
