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

// What one line may hold besides its tensor texts. A reader of lines from a peer it cannot trust
// sets both: the document of a line costs many times the line's own bytes (a value is at least
// 16 bytes, a member far more), and a long text is copied whole by the lexer and again into the
// document before anyone could look at its length.
struct JsonLineLimits {
  std::size_t maxStringBytes = static_cast<std::size_t>(-1);  // raw bytes of one text or key
  std::size_t maxValues = static_cast<std::size_t>(-1);       // values and members of the document
};

// Whether a text or key of `text` (a JSON line) runs past `limit` raw bytes, found without
// parsing: between two unescaped quotes. An unterminated text counts to the line's end.
inline bool hasJsonStringLongerThan(std::string_view text, std::size_t limit) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (const void* found = std::memchr(at, '"', static_cast<std::size_t>(end - at))) {
    const char* const open = static_cast<const char*>(found);
    const char* from = open + 1;
    const char* close = nullptr;
    while (const void* quote = std::memchr(from, '"', static_cast<std::size_t>(end - from))) {
      const char* candidate = static_cast<const char*>(quote);
      const char* escapes = candidate;
      while (escapes > open + 1 && escapes[-1] == '\\') --escapes;
      if (((candidate - escapes) & 1) == 0) {
        close = candidate;
        break;
      }
      from = candidate + 1;
    }
    if (!close) return static_cast<std::size_t>(end - open - 1) > limit;
    if (static_cast<std::size_t>(close - open - 1) > limit) return true;
    at = close + 1;
  }
  return false;
}

namespace detail {

// Builds the document from the parser's events with a nesting cap, and puts the extracted tensor
// texts back: as the binary value the caller made of them under "data_base64" (moved in, never
// copied), as the original string anywhere else (a key that only ends in that text). Members and
// elements are placed as the library's own builder places them.
template <class Json>
class CappedLineBuilder {
 public:
  using Binary = typename Json::binary_t;

  CappedLineBuilder(Json& root, std::vector<std::optional<Binary>>& binaries, const std::vector<std::string_view>& texts,
                    std::size_t maxValues = static_cast<std::size_t>(-1))
      : root_(root), binaries_(binaries), texts_(texts), valuesLeft_(maxValues) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(typename Json::number_integer_t v) { return put(v) != nullptr; }
  bool number_unsigned(typename Json::number_unsigned_t v) { return put(v) != nullptr; }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t&) { return put(v) != nullptr; }
  bool binary(Binary& v) { return put(takeBinary(v)) != nullptr; }
  bool string(typename Json::string_t& v) {
    const bool underDataKey = afterDataKey_;
    // Only the extraction writes a NUL first: it runs only on lines without a "\u0000" escape.
    if (texts_.empty() || v.empty() || v.front() != '\0') return put(v) != nullptr;
    std::size_t index = 0;
    std::from_chars(v.data() + 1, v.data() + v.size(), index);
    if (underDataKey) return put(takeBinary(*binaries_.at(index))) != nullptr;
    return put(typename Json::string_t(texts_.at(index))) != nullptr;
  }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(typename Json::string_t& k) {
    if (!count()) return false;
    afterDataKey_ = k == kBase64DataKey;
    member_ = &(*stack_.back())[k];
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  static Json takeBinary(Binary& bytes) {
    auto& container = static_cast<typename Binary::container_type&>(bytes);
    return bytes.has_subtype() ? Json::binary(std::move(container), bytes.subtype()) : Json::binary(std::move(container));
  }
  // Where the value goes: the root, the next element of the open array, or the member just named.
  bool count() {
    if (valuesLeft_ == 0) return false;
    --valuesLeft_;
    return true;
  }
  template <class Value>
  Json* put(Value&& value) {
    if (!count()) return nullptr;
    afterDataKey_ = false;
    if (stack_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    if (stack_.back()->is_array()) return &stack_.back()->emplace_back(std::forward<Value>(value));
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }
  bool open(Json container) {
    if (stack_.size() >= static_cast<std::size_t>(kJsonLineMaxDepth)) return false;
    Json* placed = put(std::move(container));
    if (!placed) return false;
    stack_.push_back(placed);
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<std::optional<Binary>>& binaries_;
  const std::vector<std::string_view>& texts_;
  std::vector<Json*> stack_;  // the open arrays and objects, innermost last
  Json* member_ = nullptr;
  bool afterDataKey_ = false;
  std::size_t valuesLeft_;
};

}  // namespace detail

// Parses one line strictly: one JSON value and nothing but whitespace after it, no comments,
// valid UTF-8, at most kJsonLineMaxDepth arrays and objects deep; a discarded value otherwise.
// Each "data_base64" string is first offered, as raw text, to
// `takeData(std::string_view) -> std::optional<Json::binary_t>`; the binary it returns stands in
// the document for the string, without the library's per-character handling of the text. When it
// returns none (the text is not plain base64), the string is parsed as any other.
//
// With `limits`, a line with a longer text or key than they allow (tensor texts aside), or with
// more values, is discarded too; the texts are measured before the parser copies any of them.
template <class Json, class TakeData>
Json parseJsonLine(std::string_view line, TakeData takeData, const JsonLineLimits& limits = {}) {
  constexpr std::string_view kNulEscape = "\\u0000";
  const std::string dataKey = "\"" + std::string(kBase64DataKey) + "\":\"";
  std::string rewritten;
  std::vector<std::string_view> texts;
  std::vector<std::optional<typename Json::binary_t>> binaries;
  std::size_t copied = 0;
  // The markers put in place of the texts are told apart by their NUL; a line with a NUL escape of
  // its own is read as it stands. The texts are plain base64, so only the rest can hold one.
  bool ownNul = false;
  for (auto at = line.find(dataKey); at != std::string_view::npos; at = line.find(dataKey, at)) {
    const auto begin = at + dataKey.size();
    const void* quote = std::memchr(line.data() + begin, '"', line.size() - begin);
    if (quote == nullptr) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(quote) - line.data());
    at = end;
    auto binary = takeData(line.substr(begin, end - begin));
    if (!binary) continue;
    ownNul = ownNul || line.substr(copied, begin - copied).find(kNulEscape) != std::string_view::npos;
    rewritten.append(line.substr(copied, begin - copied));
    rewritten.append(kNulEscape).append(std::to_string(texts.size()));
    texts.push_back(line.substr(begin, end - begin));
    binaries.push_back(std::move(binary));
    copied = end;
  }
  if (!texts.empty()) {
    ownNul = ownNul || line.substr(copied).find(kNulEscape) != std::string_view::npos;
    rewritten.append(line.substr(copied));
  }
  if (ownNul) {
    texts.clear();
    binaries.clear();
  }
  const std::string_view text = texts.empty() ? line : std::string_view(rewritten);
  if (limits.maxStringBytes != static_cast<std::size_t>(-1) && hasJsonStringLongerThan(text, limits.maxStringBytes))
    return Json(Json::value_t::discarded);
  Json root;
  detail::CappedLineBuilder<Json> builder(root, binaries, texts, limits.maxValues);
  if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder, nlohmann::json::input_format_t::json, true,
                       false)) {
    return Json(Json::value_t::discarded);
  }
  return root;
}

}  // namespace common
