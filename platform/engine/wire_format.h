#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace platform::wire {

// Type tags of the standard codec's byte form.
enum class Tag : std::uint8_t {
  Null = 0,
  True = 1,
  False = 2,
  Int32 = 3,
  Int64 = 4,
  Float64 = 6,
  String = 7,
  Uint8List = 8,
  Int32List = 9,
  Int64List = 10,
  Float64List = 11,
  List = 12,
  Map = 13,
  Float32List = 14,
};

// Appends scalars (native byte order: both ends run in one process) and sizes: a size below 254 is one byte, else a marker byte
// (254: two bytes follow, 255: four bytes follow).
class Writer {
 public:
  explicit Writer(QByteArray& out) : out_(out) {}

  void byte(std::uint8_t b) { out_.append(static_cast<char>(b)); }
  void tag(Tag t) { byte(static_cast<std::uint8_t>(t)); }
  template <class T>
  void scalar(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out_.append(buf, sizeof(T));
  }
  void size(std::uint32_t n) {
    if (n < 254) {
      byte(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
      byte(254);
      scalar(static_cast<std::uint16_t>(n));
    } else {
      byte(255);
      scalar(n);
    }
  }
  void bytes(const void* data, qsizetype n) { out_.append(static_cast<const char*>(data), n); }

 private:
  QByteArray& out_;
};

// How many bytes Writer::size writes for `n`.
constexpr qsizetype sizeBytes(std::size_t n) { return n < 254 ? 1 : n <= 0xffff ? 3 : 5; }

// Bounds-checked reads; every read fails (returns nullopt/false) rather than run past the end.
class Reader {
 public:
  explicit Reader(QByteArrayView in) : data_(in) {}

  qsizetype position() const { return pos_; }
  qsizetype remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }

  std::optional<std::uint8_t> byte() {
    if (remaining() < 1) return std::nullopt;
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  template <class T>
  std::optional<T> scalar() {
    if (remaining() < static_cast<qsizetype>(sizeof(T))) return std::nullopt;
    T v;
    std::memcpy(&v, data_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  std::optional<std::uint32_t> size() {
    auto first = byte();
    if (!first) return std::nullopt;
    if (*first < 254) return *first;
    if (*first == 254) {
      auto v = scalar<std::uint16_t>();
      return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
    }
    return scalar<std::uint32_t>();
  }
  // A view of the next n bytes, or nullopt when fewer are left.
  std::optional<QByteArrayView> take(qsizetype n) {
    if (n < 0 || remaining() < n) return std::nullopt;
    QByteArrayView v = data_.sliced(pos_, n);
    pos_ += n;
    return v;
  }

 private:
  QByteArrayView data_;
  qsizetype pos_ = 0;
};

}  // namespace platform::wire
