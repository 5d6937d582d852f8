#include "app/core/inference/inference_worker_wire.h"

#include <array>

#include "app/core/inference/inference_worker_errors.h"
#include "common/base64.h"
#include "common/json_line.h"

namespace app {

namespace {

constexpr std::array<const char*, 7> kTypeNames = {"hello",    "run",          "cancel", "result",
                                                   "error",    "shutdown",     "shutdown_ack"};

QString text(const common::Json& value) { return QString::fromStdString(value.get<std::string>()); }

std::optional<QByteArray> decodeBase64(std::string_view text) {
  QByteArray bytes(static_cast<qsizetype>(common::base64::decodedCapacity(text.size())), Qt::Uninitialized);
  std::size_t written = 0;
  if (common::base64::decode(text, reinterpret_cast<std::uint8_t*>(bytes.data()), written) !=
      common::base64::DecodeError::none)
    return std::nullopt;
  bytes.truncate(static_cast<qsizetype>(written));
  return bytes;
}

// Appends what common::writeJson gives for the value, with every tensor placeholder written as
// its tensor's base64 text.
void appendText(QByteArray& out, const std::string& text) { out.append(text.data(), static_cast<qsizetype>(text.size())); }

void appendLineValue(QByteArray& out, const common::Json& value, const InferenceWorkerTensors& tensors) {
  if (value.is_binary()) {
    const QByteArray& bytes = tensors.list.at(static_cast<std::size_t>(value.get_binary().subtype()));
    const auto size = static_cast<qsizetype>(common::base64::encodedSize(static_cast<std::size_t>(bytes.size())));
    out += '"';
    const auto at = out.size();
    out.resize(at + size);
    common::base64::encode(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), out.data() + at);
    out += '"';
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ',';
      first = false;
      appendText(out, common::writeJson(common::Json(key)));
      out += ':';
      appendLineValue(out, member, tensors);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& member : value) {
      if (!first) out += ',';
      first = false;
      appendLineValue(out, member, tensors);
    }
    out += ']';
  } else {
    appendText(out, common::writeJson(value));
  }
}

}  // namespace

QString wireName(InferenceWorkerMessageType type) {
  return QString::fromLatin1(kTypeNames.at(static_cast<std::size_t>(type)));
}

InferenceWorkerMessageType parseWorkerMessageType(const QString& name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == QLatin1String(kTypeNames[i])) return static_cast<InferenceWorkerMessageType>(i);
  throw InferenceWorkerProtocolException("Unknown worker message type: " + name);
}

common::Json InferenceWorkerTensors::add(QByteArray bytes) {
  list.push_back(std::move(bytes));
  return common::Json::binary({}, list.size() - 1);
}

std::optional<QByteArray> InferenceWorkerTensors::bytesOf(const common::Json* value) const {
  if (value != nullptr && value->is_binary() && value->get_binary().has_subtype() &&
      value->get_binary().subtype() < list.size())
    return list[static_cast<std::size_t>(value->get_binary().subtype())];
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return decodeBase64(value->get_ref<const std::string&>());
}

InferenceWorkerResponse InferenceWorkerResponse::parse(const QByteArray& line) {
  InferenceWorkerTensors tensors;
  const common::Json map = common::parseJsonLine<common::Json>(
      std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
      [&](std::string_view base64) -> std::optional<common::Json::binary_t> {
        auto bytes = decodeBase64(base64);
        if (!bytes) return std::nullopt;
        return tensors.add(std::move(*bytes)).get_binary();
      });
  if (map.is_discarded())
    throw InferenceWorkerProtocolException(QStringLiteral("Worker stdout contained malformed JSONL."));
  if (!map.is_object())
    throw InferenceWorkerProtocolException(QStringLiteral("Worker stdout JSONL frame was not an object."));
  const auto type = map.find("type");
  if (type == map.end() || !type->is_string() || type->get_ref<const std::string&>().empty())
    throw InferenceWorkerProtocolException(QStringLiteral("Worker response is missing type."));

  InferenceWorkerResponse response{parseWorkerMessageType(text(*type)), map, std::move(tensors), {}, {}, {}, {}};
  if (const auto id = map.find("request_id"); id != map.end() && id->is_string()) response.requestId = text(*id);
  if (const auto generation = map.find("generation"); generation != map.end() && generation->is_number_integer())
    response.generation = generation->get<qint64>();
  if (const auto code = map.find("error_code"); code != map.end() && code->is_string()) response.errorCode = text(*code);
  if (const auto message = map.find("error_message"); message != map.end() && message->is_string())
    response.errorMessage = text(*message);
  const bool isReply =
      response.type == InferenceWorkerMessageType::result || response.type == InferenceWorkerMessageType::error;
  if (isReply && (!response.requestId || !response.generation))
    throw InferenceWorkerProtocolException(
        QStringLiteral("Result/error response requires request_id and generation."));
  return response;
}

bool InferenceWorkerResult::ok() const {
  const auto found = message.find("ok");
  return !(found != message.end() && found->is_boolean() && !found->get<bool>());
}

std::optional<common::Json> InferenceWorkerResult::executionReport() const {
  const auto found = message.find("execution_report");
  if (found == message.end() || !found->is_object()) return std::nullopt;
  return *found;
}

QByteArray encodeRunLine(const InferenceWorkerPayload& payload, const QString& requestId, qint64 generation,
                         qint64 deadlineMillis) {
  QByteArray line;
  encodeRunLine(payload, requestId, generation, deadlineMillis, line);
  return line;
}

void encodeRunLine(const InferenceWorkerPayload& payload, const QString& requestId, qint64 generation,
                   qint64 deadlineMillis, QByteArray& out) {
  // Assigning replaces a payload key of the same name in place, as in any map.
  common::Json line = common::Json::object();
  line["type"] = "run";
  for (const auto& [key, value] : payload.fields.items())
    if (key != "type" && key != "request_id" && key != "generation" && key != "deadline_ms") line[key] = value;
  line["request_id"] = requestId.toStdString();
  line["generation"] = std::int64_t{generation};
  line["deadline_ms"] = std::int64_t{deadlineMillis};
  std::size_t tensorText = 0;
  for (const auto& bytes : payload.tensors.list)
    tensorText += common::base64::encodedSize(static_cast<std::size_t>(bytes.size()));
  if (out.isDetached()) {
    out.resize(0);  // keeps the allocation
  } else {
    out = QByteArray();
  }
  out.reserve(static_cast<qsizetype>(tensorText) + 4096);
  appendLineValue(out, line, payload.tensors);
  out += '\n';
}

}  // namespace app
