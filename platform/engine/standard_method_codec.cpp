#include "platform/engine/standard_method_codec.h"

#include <optional>
#include <vector>

#include "platform/engine/standard_codec.h"
#include "platform/engine/wire_format.h"

namespace platform {
namespace {

using common::Json;

constexpr char kSuccess = 0;
constexpr char kError = 1;

// The message of a call or envelope is a sequence of values; decoding one at a time needs the
// length of each, so the parts are framed by a size prefix. Each value is encoded in place, after
// a lead byte when there is one, into a buffer of the message's length.
QByteArray framedParts(std::optional<char> lead, std::initializer_list<const Json*> parts) {
  std::vector<qsizetype> sizes;
  qsizetype total = lead ? 1 : 0;
  for (const Json* part : parts) {
    sizes.push_back(StandardMessageCodec::encodedSize(*part));
    total += wire::sizeBytes(std::size_t(sizes.back())) + sizes.back();
  }
  QByteArray out;
  out.reserve(total);
  if (lead) out.append(*lead);
  auto size = sizes.begin();
  for (const Json* part : parts) {
    wire::Writer(out).size(static_cast<std::uint32_t>(*size++));
    StandardMessageCodec::encodeInto(out, *part);
  }
  return out;
}

// One part; an error ("truncatedPart" or "undecodablePart") whose message names the part.
common::Expected<Json> takePart(wire::Reader& r, const char* what) {
  auto n = r.size();
  auto bytes = n ? r.take(static_cast<qsizetype>(*n)) : std::nullopt;
  if (!bytes) {
    return common::Error{QStringLiteral("truncatedPart"), QString::fromStdString(std::string("truncated ") + what), nullptr};
  }
  auto decoded = StandardMessageCodec::decode(*bytes);
  if (!decoded) {
    return common::Error{QStringLiteral("undecodablePart"), QString::fromStdString(std::string(what) + ": " + decoded.error),
                         nullptr};
  }
  return std::move(*decoded.value);
}

QString toQString(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

}  // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  const Json method = call.method.toStdString();
  return framedParts(std::nullopt, {&method, &call.arguments});
}

common::Expected<MethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView bytes) {
  auto malformed = [](const QString& why) {
    return common::Error{QStringLiteral("MALFORMED_CALL"), QStringLiteral("malformed method call: ") + why, nullptr};
  };
  wire::Reader r(bytes);
  common::Expected<Json> method = takePart(r, "method name");
  if (!method) return malformed(method.error().message);
  if (!method->is_string()) return malformed(QStringLiteral("method name is not a string"));
  common::Expected<Json> args = takePart(r, "method arguments");
  if (!args) return malformed(args.error().message);
  if (!r.atEnd()) return malformed(QStringLiteral("unexpected bytes after the method arguments"));
  return MethodCall{toQString(*method), std::move(*args)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const Json& value) { return framedParts(kSuccess, {&value}); }

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) {
  const Json code = error.code.toStdString();
  const Json message = error.message.isNull() ? Json(nullptr) : Json(error.message.toStdString());
  return framedParts(kError, {&code, &message, &error.details});
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult& result) {
  if (result.isSuccess()) return encodeSuccessEnvelope(result.value());
  if (result.isError()) return encodeErrorEnvelope(result.error());
  return {};
}

MethodResult StandardMethodCodec::decodeEnvelope(QByteArrayView bytes) {
  if (bytes.isEmpty()) return MethodResult::notImplemented();
  auto malformed = [](const QString& why) {
    return MethodResult::error(QStringLiteral("MALFORMED_REPLY"), QStringLiteral("malformed reply: ") + why);
  };
  wire::Reader r(bytes.sliced(1));
  if (bytes[0] == kSuccess) {
    common::Expected<Json> value = takePart(r, "reply value");
    if (!value) return malformed(value.error().message);
    if (!r.atEnd()) return malformed(QStringLiteral("unexpected bytes after the reply value"));
    return MethodResult::success(std::move(*value));
  }
  if (bytes[0] != kError) {
    return malformed(QString::fromStdString("unknown envelope byte " + std::to_string(static_cast<unsigned char>(bytes[0]))));
  }
  common::Expected<Json> code = takePart(r, "error code");
  if (!code) return malformed(code.error().message);
  if (!code->is_string()) return malformed(QStringLiteral("error code is not a string"));
  common::Expected<Json> message = takePart(r, "error message");
  if (!message) return malformed(message.error().message);
  if (!message->is_string() && !message->is_null()) return malformed(QStringLiteral("error message is not a string"));
  common::Expected<Json> details = takePart(r, "error details");
  if (!details) return malformed(details.error().message);
  if (!r.atEnd()) return malformed(QStringLiteral("unexpected bytes after the error details"));
  return MethodResult::error(toQString(*code), message->is_null() ? QString() : toQString(*message), std::move(*details));
}

}  // namespace platform
