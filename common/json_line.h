#pragma once

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Reading one JSON line from a peer process (the inference worker's requests and replies).
// Plain C++ on purpose: the worker links it without Qt.
namespace common {

// Deeper input is refused, never recursed into; the channel codec has the same cap.
inline constexpr int kJsonLineMaxDepth = 256;

// Tensor data travels as long base64 strings under this key.
inline constexpr std::string_view kBase64DataKey = "data_base64";

namespace detail {

// The library's document builder with a nesting cap, and with the extracted tensor texts put
// back: as the binary value the caller made of them under "data_base64", as the original
// string anywhere else (a key that only ends in that text).
template <class Json>
class CappedLineBuilder {
 public:
  using Binary = typename Json::binary_t;

  CappedLineBuilder(Json& root, std::vector<std::optional<Binary>>& binaries, const std::vector<std::string_view>& texts)
      : dom_(root, false), binaries_(binaries), texts_(texts) {}

  bool null() { return value([&] { return dom_.null(); }); }
  bool boolean(bool v) { return value([&] { return dom_.boolean(v); }); }
  bool number_integer(typename Json::number_integer_t v) { return value([&] { return dom_.number_integer(v); }); }
  bool number_unsigned(typename Json::number_unsigned_t v) { return value([&] { return dom_.number_unsigned(v); }); }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
    return value([&] { return dom_.number_float(v, s); });
  }
  bool binary(Binary& v) { return value([&] { return dom_.binary(v); }); }
  bool string(typename Json::string_t& v) {
    const bool underDataKey = afterDataKey_;
    afterDataKey_ = false;
    // Only the extraction writes a NUL first: it runs only on lines without a "\u0000" escape.
    if (texts_.empty() || v.empty() || v.front() != '\0') return dom_.string(v);
    std::size_t index = 0;
    std::from_chars(v.data() + 1, v.data() + v.size(), index);
    if (underDataKey) return dom_.binary(*binaries_.at(index));
    typename Json::string_t original(texts_.at(index));
    return dom_.string(original);
  }
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_object() { return close() && dom_.end_object(); }
  bool end_array() { return close() && dom_.end_array(); }
  bool key(typename Json::string_t& k) {
    afterDataKey_ = k == kBase64DataKey;
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  template <class Add>
  bool value(Add add) {
    afterDataKey_ = false;
    return add();
  }
  bool open() {
    afterDataKey_ = false;
    return ++depth_ <= kJsonLineMaxDepth;
  }
  bool close() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<std::optional<Binary>>& binaries_;
  const std::vector<std::string_view>& texts_;
  int depth_ = 0;
  bool afterDataKey_ = false;
};

}  // namespace detail

// Parses one line strictly: one JSON value and nothing but whitespace after it, no comments,
// valid UTF-8, at most kJsonLineMaxDepth arrays and objects deep; a discarded value otherwise.
// Each "data_base64" string is first offered, as raw text, to
// `takeData(std::string_view) -> std::optional<Json::binary_t>`; the binary it returns stands in
// the document for the string, without the library's per-character handling of the text. When it
// returns none (the text is not plain base64), the string is parsed as any other.
template <class Json, class TakeData>
Json parseJsonLine(std::string_view line, TakeData takeData) {
  constexpr std::string_view kNulEscape = "\\u0000";
  const std::string dataKey = "\"" + std::string(kBase64DataKey) + "\":\"";
  std::string rewritten;
  std::vector<std::string_view> texts;
  std::vector<std::optional<typename Json::binary_t>> binaries;
  if (line.find(kNulEscape) == std::string_view::npos) {
    std::size_t copied = 0;
    for (auto at = line.find(dataKey); at != std::string_view::npos; at = line.find(dataKey, at)) {
      const auto begin = at + dataKey.size();
      const void* quote = std::memchr(line.data() + begin, '"', line.size() - begin);
      if (quote == nullptr) break;
      const auto end = static_cast<std::size_t>(static_cast<const char*>(quote) - line.data());
      at = end;
      auto binary = takeData(line.substr(begin, end - begin));
      if (!binary) continue;
      rewritten.append(line.substr(copied, begin - copied));
      rewritten.append(kNulEscape).append(std::to_string(texts.size()));
      texts.push_back(line.substr(begin, end - begin));
      binaries.push_back(std::move(binary));
      copied = end;
    }
    if (!texts.empty()) rewritten.append(line.substr(copied));
  }
  const std::string_view text = texts.empty() ? line : std::string_view(rewritten);
  Json root;
  detail::CappedLineBuilder<Json> builder(root, binaries, texts);
  if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder, nlohmann::json::input_format_t::json, true,
                       false)) {
    return Json(Json::value_t::discarded);
  }
  return root;
}

}  // namespace common
