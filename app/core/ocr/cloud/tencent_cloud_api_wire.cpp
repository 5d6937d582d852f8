#include "app/core/ocr/cloud/tencent_cloud_api_wire.h"

#include "app/core/ocr/cloud/tencent_cloud_api_client.h"
#include "common/json_fields.h"

namespace app {

using common::Json;
using Code = TencentCloudFailureCode;

namespace {

// The reply's "Response" object; an error reply fails.
Json responseOf(const ai::AiHttpReply& reply) {
  const std::optional<Json> parsed = common::parseJson(reply.body.toStdString());
  const Json* answer = parsed ? common::memberOf(*parsed, "Response") : nullptr;
  if (answer && !answer->is_object()) answer = nullptr;
  const Json* error = answer ? common::memberOf(*answer, "Error") : nullptr;
  if (error && !error->is_object()) error = nullptr;
  const std::optional<QString> requestId = answer ? common::textOf(*answer, "RequestId") : std::nullopt;
  const int status = reply.status.value_or(0);
  const bool success = status >= 200 && status <= 299;
  if (error && !error->empty()) {
    const std::optional<QString> code = common::textOf(*error, "Code");
    throw TencentCloudFailure(TencentCloudApiClient::classifyTencentCloudFailure(code, status), code, requestId);
  }
  if (!success)
    throw TencentCloudFailure(TencentCloudApiClient::classifyTencentCloudFailure(std::nullopt, status), std::nullopt,
                              requestId);
  if (!answer || answer->empty()) throw TencentCloudFailure(Code::badResponse);
  return *answer;
}

// A member that is present must be text.
std::optional<QString> checkedText(const common::JsonField& field) {
  const Json* value = field.value;
  if (!value) return std::nullopt;
  if (!value->is_string()) throw std::runtime_error("cloud OCR reply: \"" + std::string(field.key) + "\" is not text");
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

QByteArray encodeTencentOcrRequest(const QByteArray& image) {
  Json payload = Json::object();
  payload["ImageBase64"] = image.toBase64().toStdString();
  return QByteArray::fromStdString(common::writeJson(payload));
}

QStringList decodeTencentOcrReply(const ai::AiHttpReply& reply) {
  const Json response = responseOf(reply);
  checkedText(common::fieldOf(response, "RequestId"));
  checkedText(common::fieldOf(response, "Language"));
  QStringList lines;
  if (const Json* detections = common::memberOf(response, "TextDetections"); detections && detections->is_array())
    for (const Json& detection : *detections)
      if (detection.is_object()) lines << checkedText(common::fieldOf(detection, "DetectedText")).value_or(QString());
  return lines;
}

}  // namespace app
