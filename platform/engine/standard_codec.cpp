#include "platform/engine/standard_codec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "common/utf8_validation.h"
#include "platform/engine/wire_format.h"

namespace platform {
namespace {

using common::Json;
using wire::Tag;

void writeValue(wire::Writer& w, const Json& value);

void writeSize(wire::Writer& w, std::size_t n, const char* what) {
  if (n > std::numeric_limits<std::uint32_t>::max())
    throw CodecError(std::string("standard codec: ") + what + " too large to encode");
  w.size(static_cast<std::uint32_t>(n));
}

void writeString(wire::Writer& w, const std::string& s) {
  writeSize(w, s.size(), "string");
  w.bytes(s.data(), static_cast<qsizetype>(s.size()));
}

void writeInteger(wire::Writer& w, std::int64_t v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
    w.tag(Tag::Int32);
    w.scalar(static_cast<std::int32_t>(v));
  } else {
    w.tag(Tag::Int64);
    w.scalar(v);
  }
}

void writeValue(wire::Writer& w, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      w.tag(Tag::Null);
      return;
    case Json::value_t::boolean:
      w.tag(value.get<bool>() ? Tag::True : Tag::False);
      return;
    case Json::value_t::number_integer:
      writeInteger(w, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw CodecError("standard codec: unsigned integer " + std::to_string(u) + " is outside the int64 range");
      writeInteger(w, static_cast<std::int64_t>(u));
      return;
    }
    case Json::value_t::number_float:
      w.tag(Tag::Float64);
      w.scalar(value.get<double>());
      return;
    case Json::value_t::string:
      w.tag(Tag::String);
      writeString(w, value.get_ref<const std::string&>());
      return;
    case Json::value_t::binary: {
      const auto& bin = value.get_binary();
      w.tag(Tag::Uint8List);
      writeSize(w, bin.size(), "byte list");
      w.bytes(bin.data(), static_cast<qsizetype>(bin.size()));
      return;
    }
    case Json::value_t::array:
      w.tag(Tag::List);
      writeSize(w, value.size(), "list");
      for (const auto& item : value) writeValue(w, item);
      return;
    case Json::value_t::object:
      w.tag(Tag::Map);
      writeSize(w, value.size(), "map");
      for (const auto& [key, item] : value.items()) {
        w.tag(Tag::String);
        writeString(w, key);
        writeValue(w, item);
      }
      return;
    case Json::value_t::discarded:
      break;
  }
  throw CodecError("standard codec: a discarded value cannot be encoded");
}

class Decoder {
 public:
  explicit Decoder(QByteArrayView bytes) : r_(bytes) {}

  DecodeResult run() {
    DecodeResult result;
    Json value;
    if (!readValue(value, 0)) {
      result.error = error_;
      return result;
    }
    if (!r_.atEnd()) {
      result.error = "standard codec: " + std::to_string(r_.remaining()) + " unexpected bytes after the value at byte " +
                     std::to_string(r_.position());
      return result;
    }
    result.value = std::move(value);
    return result;
  }

 private:
  bool fail(const std::string& what) {
    if (error_.empty()) error_ = "standard codec: " + what + " at byte " + std::to_string(r_.position());
    return false;
  }

  // A count of elements, each at least `elementBytes` long, that must fit in what is left; this
  // keeps a forged count from reserving memory the message cannot fill.
  bool readCount(std::uint32_t& count, qsizetype elementBytes, const char* what) {
    auto n = r_.size();
    if (!n) return fail(std::string("truncated ") + what + " length");
    if (static_cast<qsizetype>(*n) > r_.remaining() / elementBytes)
      return fail(std::string(what) + " length " + std::to_string(*n) + " exceeds the remaining " +
                  std::to_string(r_.remaining()) + " bytes");
    count = *n;
    return true;
  }

  bool readString(std::string& out) {
    std::uint32_t n = 0;
    if (!readCount(n, 1, "string")) return false;
    auto bytes = r_.take(n);
    out.assign(bytes->data(), static_cast<std::size_t>(bytes->size()));
    if (!common::isValidUtf8(out)) return fail("string is not valid UTF-8");
    return true;
  }

  template <class T>
  bool readNumberList(Json& out, const char* what) {
    std::uint32_t n = 0;
    if (!readCount(n, sizeof(T), what)) return false;
    out = Json::array();
    auto& arr = out.get_ref<Json::array_t&>();
    arr.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const T v = *r_.scalar<T>();
      if constexpr (std::is_floating_point_v<T>)
        arr.emplace_back(static_cast<double>(v));
      else
        arr.emplace_back(static_cast<std::int64_t>(v));
    }
    return true;
  }

  bool readValue(Json& out, int depth) {
    if (depth > StandardMessageCodec::kMaxDepth) return fail("nesting deeper than " + std::to_string(StandardMessageCodec::kMaxDepth));
    auto tag = r_.byte();
    if (!tag) return fail("truncated value");
    switch (static_cast<Tag>(*tag)) {
      case Tag::Null:
        out = nullptr;
        return true;
      case Tag::True:
        out = true;
        return true;
      case Tag::False:
        out = false;
        return true;
      case Tag::Int32: {
        auto v = r_.scalar<std::int32_t>();
        if (!v) return fail("truncated int32");
        out = static_cast<std::int64_t>(*v);
        return true;
      }
      case Tag::Int64: {
        auto v = r_.scalar<std::int64_t>();
        if (!v) return fail("truncated int64");
        out = *v;
        return true;
      }
      case Tag::Float64: {
        auto v = r_.scalar<double>();
        if (!v) return fail("truncated float64");
        out = *v;
        return true;
      }
      case Tag::String: {
        std::string s;
        if (!readString(s)) return false;
        out = std::move(s);
        return true;
      }
      case Tag::Uint8List: {
        std::uint32_t n = 0;
        if (!readCount(n, 1, "byte list")) return false;
        auto bytes = r_.take(n);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
        out = Json::binary(Json::binary_t::container_type(p, p + bytes->size()));
        return true;
      }
      case Tag::Int32List:
        return readNumberList<std::int32_t>(out, "int32 list");
      case Tag::Int64List:
        return readNumberList<std::int64_t>(out, "int64 list");
      case Tag::Float32List:
        return readNumberList<float>(out, "float32 list");
      case Tag::Float64List:
        return readNumberList<double>(out, "float64 list");
      case Tag::List: {
        std::uint32_t n = 0;
        if (!readCount(n, 1, "list")) return false;
        out = Json::array();
        auto& arr = out.get_ref<Json::array_t&>();
        arr.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
          if (!readValue(arr.emplace_back(), depth + 1)) return false;
        }
        return true;
      }
      case Tag::Map: {
        std::uint32_t n = 0;
        if (!readCount(n, 2, "map")) return false;
        out = Json::object();
        // ordered_json looks keys up linearly; append directly and keep a hash of the keys seen,
        // so a large map decodes in linear time. A repeated key keeps its first place, last value.
        auto& members = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
        members.reserve(n);
        std::unordered_map<std::string, std::size_t> seen;
        seen.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
          auto keyTag = r_.byte();
          if (!keyTag) return fail("truncated map key");
          if (static_cast<Tag>(*keyTag) != Tag::String) return fail("map key is not a string");
          std::string key;
          if (!readString(key)) return false;
          Json item;
          if (!readValue(item, depth + 1)) return false;
          auto [it, fresh] = seen.try_emplace(key, members.size());
          if (fresh)
            members.emplace_back(std::move(key), std::move(item));
          else
            members[it->second].second = std::move(item);
        }
        return true;
      }
    }
    return fail("unknown type tag " + std::to_string(*tag));
  }

  wire::Reader r_;
  std::string error_;
};

}  // namespace

QByteArray StandardMessageCodec::encode(const Json& value) {
  QByteArray out;
  encodeInto(out, value);
  return out;
}

void StandardMessageCodec::encodeInto(QByteArray& out, const Json& value) {
  out.reserve(out.size() + encodedSize(value));
  wire::Writer w(out);
  writeValue(w, value);
}

qsizetype StandardMessageCodec::encodedSize(const Json& value) {
  const auto sized = [](std::size_t n) { return qsizetype(wire::sizeBytes(n) + n); };
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::boolean:
      return 1;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      const bool wide = value.is_number_unsigned() ? value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max())
                                                   : value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                                                         value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max();
      return wide ? 9 : 5;
    }
    case Json::value_t::number_float:
      return 9;
    case Json::value_t::string:
      return 1 + sized(value.get_ref<const std::string&>().size());
    case Json::value_t::binary:
      return 1 + sized(value.get_binary().size());
    case Json::value_t::array: {
      qsizetype total = 1 + wire::sizeBytes(value.size());
      for (const auto& item : value) total += encodedSize(item);
      return total;
    }
    case Json::value_t::object: {
      qsizetype total = 1 + wire::sizeBytes(value.size());
      for (const auto& [key, item] : value.items()) total += 1 + sized(key.size()) + encodedSize(item);
      return total;
    }
    case Json::value_t::discarded:
      break;
  }
  return 0;  // refused by the encoder
}

DecodeResult StandardMessageCodec::decode(QByteArrayView bytes) {
  return Decoder(bytes).run();
}

}  // namespace platform
