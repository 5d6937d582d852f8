// libFuzzer entry for the decoders of bytes from a peer. Whatever decodes must encode again to a
// value that decodes equal; nothing may crash, hang or allocate beyond the input's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/engine/standard_codec.h"
#include "platform/engine/standard_method_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  auto decoded = StandardMessageCodec::decode(bytes);
  if (decoded) {
    auto again = StandardMessageCodec::decode(StandardMessageCodec::encode(*decoded.value));
    // NaN never equals itself, so compare the bytes of the re-encoded forms instead.
    if (!again || StandardMessageCodec::encode(*again.value) != StandardMessageCodec::encode(*decoded.value)) std::abort();
  } else if (decoded.error.empty()) {
    std::abort();
  }

  if (auto call = StandardMethodCodec::decodeMethodCall(bytes)) {
    auto again = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(*call));
    if (!again || again->method != call->method) std::abort();
  }

  const MethodResult result = StandardMethodCodec::decodeEnvelope(bytes);
  const MethodResult again = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeResult(result));
  if (again.isSuccess() != result.isSuccess() || again.isError() != result.isError()) std::abort();
  return 0;
}
