#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string>

#include "common/expected.h"
#include "platform/engine/method_call.h"

namespace platform {

// Method calls and their replies as bytes on top of StandardMessageCodec.
//   call:      the method name (string) followed by the arguments (any value)
//   success:   byte 0, then the value
//   error:     byte 1, then code (string), message (string or null), details (any value)
//   not implemented: the empty reply
class StandardMethodCodec {
 public:
  static QByteArray encodeMethodCall(const MethodCall& call);
  // An error with code "MALFORMED_CALL" when the bytes are not a well-formed call.
  static common::Expected<MethodCall> decodeMethodCall(QByteArrayView bytes);

  static QByteArray encodeSuccessEnvelope(const common::Json& value);
  static QByteArray encodeErrorEnvelope(const MethodError& error);
  static QByteArray encodeResult(const MethodResult& result);
  // A malformed reply becomes an error result with code "MALFORMED_REPLY", so a bad peer can
  // never pass for a success.
  static MethodResult decodeEnvelope(QByteArrayView bytes);
};

}  // namespace platform
