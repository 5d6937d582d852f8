#include "app/core/ocr/cloud/tencent_cloud_ocr_gateway.h"

#include <QElapsedTimer>
#include <QStringList>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

// A member that is present must be text.
std::optional<QString> checkedText(const common::JsonField& field) {
  const Json* value = field.value;
  if (!value) return std::nullopt;
  if (!value->is_string()) throw std::runtime_error("cloud OCR reply: \"" + std::string(field.key) + "\" is not text");
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

QCoro::Task<TencentOcrResult> TencentCloudOcrGateway::recognize(common::CancelToken token, QByteArray image) {
  if (image.isEmpty())
    throw TencentCloudFailure(TencentCloudFailureCode::invalidRegionOrParameter, QStringLiteral("EmptyImage"));
  // Checked before encoding, so an oversized image is never copied into a larger text.
  if ((image.size() + 2) / 3 * 4 > kMaxBase64Characters)
    throw TencentCloudFailure(TencentCloudFailureCode::invalidRegionOrParameter, QStringLiteral("ImageTooLarge"));
  Json payload = Json::object();
  payload["ImageBase64"] = image.toBase64().toStdString();
  image.clear();

  QElapsedTimer stopwatch;
  stopwatch.start();
  const Json response = co_await client_.postJson(QStringLiteral("GeneralAccurateOCR"), token, std::move(payload));
  const qint64 elapsed = stopwatch.elapsed();

  checkedText(common::fieldOf(response, "RequestId"));
  checkedText(common::fieldOf(response, "Language"));
  QStringList lines;
  if (const Json* detections = common::memberOf(response, "TextDetections"); detections && detections->is_array())
    for (const Json& detection : *detections)
      if (detection.is_object()) lines << checkedText(common::fieldOf(detection, "DetectedText")).value_or(QString());
  co_return TencentOcrResult{lines.join(QLatin1Char('\n')), elapsed};
}

}  // namespace app
