#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

#include "common/json.h"

namespace platform {

// A value that cannot be written with the standard codec (an unsigned integer above the int64
// range, a discarded value).
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Outcome of decoding bytes from a peer: the value, or what was wrong and at which byte.
struct DecodeResult {
  std::optional<common::Json> value;
  std::string error;

  explicit operator bool() const { return value.has_value(); }
};

// The binary form of channel values. Mapping to common::Json:
//   null, bool, string, list (array), map (object, text keys only) as they are;
//   integers: int32 when the value fits, else int64; both decode to a Json integer, never to a double;
//   double: float64 (NaN and infinities are kept);
//   binary: uint8 list; int32/int64/float32/float64 lists decode to arrays of numbers.
// Decoding treats the bytes as outside input: every length is checked against what is left,
// nesting is bounded, and a map with a non-text key is refused rather than guessed at.
class StandardMessageCodec {
 public:
  static constexpr int kMaxDepth = 256;

  static QByteArray encode(const common::Json& value);
  // Appends the binary form of `value` to `out`, grown once: a conversation of megabytes is not
  // copied again as its buffer grows.
  static void encodeInto(QByteArray& out, const common::Json& value);
  // The length of the binary form, without encoding it.
  static qsizetype encodedSize(const common::Json& value);
  static DecodeResult decode(QByteArrayView bytes);
};

}  // namespace platform
