#include "platform/engine/standard_method_codec.h"

#include "platform/engine/standard_codec.h"
#include "platform/engine/wire_format.h"

namespace platform {
namespace {

using common::Json;

constexpr char kSuccess = 0;
constexpr char kError = 1;

// The message of a call or envelope is a sequence of values; decoding one at a time needs the
// length of each, so the parts are framed by a size prefix.
void appendPart(QByteArray& out, const QByteArray& part) {
  wire::Writer(out).size(static_cast<std::uint32_t>(part.size()));
  out.append(part);
}

std::optional<Json> takePart(wire::Reader& r, std::string& error, const char* what) {
  auto n = r.size();
  auto bytes = n ? r.take(static_cast<qsizetype>(*n)) : std::nullopt;
  if (!bytes) {
    error = std::string("truncated ") + what;
    return std::nullopt;
  }
  auto decoded = StandardMessageCodec::decode(*bytes);
  if (!decoded) {
    error = std::string(what) + ": " + decoded.error;
    return std::nullopt;
  }
  return std::move(decoded.value);
}

QString toQString(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

}  // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  QByteArray out;
  appendPart(out, StandardMessageCodec::encode(call.method.toStdString()));
  appendPart(out, StandardMessageCodec::encode(call.arguments));
  return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView bytes, std::string* error) {
  std::string why;
  wire::Reader r(bytes);
  auto method = takePart(r, why, "method name");
  std::optional<Json> args;
  if (method && !method->is_string()) why = "method name is not a string";
  else if (method) args = takePart(r, why, "method arguments");
  if (args && !r.atEnd()) why = "unexpected bytes after the method arguments";
  if (!why.empty() || !args) {
    if (error) *error = "malformed method call: " + why;
    return std::nullopt;
  }
  return MethodCall{toQString(*method), std::move(*args)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const Json& value) {
  QByteArray out(1, kSuccess);
  appendPart(out, StandardMessageCodec::encode(value));
  return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) {
  QByteArray out(1, kError);
  appendPart(out, StandardMessageCodec::encode(error.code.toStdString()));
  appendPart(out, StandardMessageCodec::encode(error.message.isNull() ? Json(nullptr) : Json(error.message.toStdString())));
  appendPart(out, StandardMessageCodec::encode(error.details));
  return out;
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult& result) {
  if (result.isSuccess()) return encodeSuccessEnvelope(result.value());
  if (result.isError()) return encodeErrorEnvelope(result.error());
  return {};
}

MethodResult StandardMethodCodec::decodeEnvelope(QByteArrayView bytes) {
  if (bytes.isEmpty()) return MethodResult::notImplemented();
  auto malformed = [](const std::string& why) {
    return MethodResult::error(QStringLiteral("MALFORMED_REPLY"), QString::fromStdString("malformed reply: " + why));
  };
  wire::Reader r(bytes.sliced(1));
  std::string why;
  if (bytes[0] == kSuccess) {
    auto value = takePart(r, why, "reply value");
    if (!value) return malformed(why);
    if (!r.atEnd()) return malformed("unexpected bytes after the reply value");
    return MethodResult::success(std::move(*value));
  }
  if (bytes[0] != kError) return malformed("unknown envelope byte " + std::to_string(static_cast<unsigned char>(bytes[0])));
  auto code = takePart(r, why, "error code");
  if (code && !code->is_string()) why = "error code is not a string";
  std::optional<Json> message;
  if (why.empty()) message = takePart(r, why, "error message");
  if (message && !message->is_string() && !message->is_null()) why = "error message is not a string";
  std::optional<Json> details;
  if (why.empty()) details = takePart(r, why, "error details");
  if (why.empty() && !r.atEnd()) why = "unexpected bytes after the error details";
  if (!why.empty()) return malformed(why);
  return MethodResult::error(toQString(*code), message->is_null() ? QString() : toQString(*message), std::move(*details));
}

}  // namespace platform
