#include "app/core/inference/inference_worker_protocol.h"

#include <array>

#include "app/core/inference/inference_worker_errors.h"

namespace app {

namespace {

constexpr std::array<const char*, 7> kTypeNames = {"hello",    "run",          "cancel", "result",
                                                   "error",    "shutdown",     "shutdown_ack"};

QString text(const common::Json& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

QString wireName(InferenceWorkerMessageType type) {
  return QString::fromLatin1(kTypeNames.at(static_cast<std::size_t>(type)));
}

InferenceWorkerMessageType parseWorkerMessageType(const QString& name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == QLatin1String(kTypeNames[i])) return static_cast<InferenceWorkerMessageType>(i);
  throw InferenceWorkerProtocolException("Unknown worker message type: " + name);
}

InferenceWorkerResponse InferenceWorkerResponse::parse(const QByteArray& line) {
  auto parsed = common::parseJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
  if (!parsed) throw InferenceWorkerProtocolException(QStringLiteral("Worker stdout contained malformed JSONL."));
  if (!parsed->is_object())
    throw InferenceWorkerProtocolException(QStringLiteral("Worker stdout JSONL frame was not an object."));
  const common::Json& map = *parsed;
  const auto type = map.find("type");
  if (type == map.end() || !type->is_string() || type->get_ref<const std::string&>().empty())
    throw InferenceWorkerProtocolException(QStringLiteral("Worker response is missing type."));

  InferenceWorkerResponse response{parseWorkerMessageType(text(*type)), map, {}, {}, {}, {}};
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

QByteArray encodeRunLine(const common::Json& payload, const QString& requestId, qint64 generation,
                         qint64 deadlineMillis) {
  common::Json line = common::Json::object();
  line["type"] = "run";
  for (const auto& [key, value] : payload.items())
    if (key != "type" && key != "request_id" && key != "generation" && key != "deadline_ms") line[key] = value;
  line["request_id"] = requestId.toStdString();
  line["generation"] = std::int64_t{generation};
  line["deadline_ms"] = std::int64_t{deadlineMillis};
  return QByteArray::fromStdString(common::writeJson(line) + "\n");
}

}  // namespace app
