#include "app/core/ocr/cloud/tencent_cloud_ocr_gateway.h"

#include <QElapsedTimer>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "common/json_fields.h"
#include "app/core/ocr/cloud/tencent_cloud_api_wire.h"

namespace app {

QCoro::Task<TencentOcrResult> TencentCloudOcrGateway::recognize(common::CancelToken token, QByteArray image) {
  if (image.isEmpty())
    throw TencentCloudFailure(TencentCloudFailureCode::invalidRegionOrParameter, QStringLiteral("EmptyImage"));
  // Checked before encoding, so an oversized image is never copied into a larger text.
  if ((image.size() + 2) / 3 * 4 > kMaxBase64Characters)
    throw TencentCloudFailure(TencentCloudFailureCode::invalidRegionOrParameter, QStringLiteral("ImageTooLarge"));
  QByteArray body = encodeTencentOcrRequest(image);
  image.clear();

  QElapsedTimer stopwatch;
  stopwatch.start();
  const ai::AiHttpReply reply = co_await client_.post(QStringLiteral("GeneralAccurateOCR"), token, std::move(body));
  const qint64 elapsed = stopwatch.elapsed();
  const QStringList lines = decodeTencentOcrReply(reply);
  co_return TencentOcrResult{lines.join(QLatin1Char('\n')), elapsed};
}

}  // namespace app
