#pragma once

#include "app/core/ocr/cloud/cloud_ocr_gateways.h"
#include "app/core/ocr/cloud/tencent_cloud_api_client.h"

namespace app {

// The professional cloud OCR tier: one image to "GeneralAccurateOCR", its detections as lines.
class TencentCloudOcrGateway : public TencentProfessionalOcrGateway {
 public:
  static constexpr qsizetype kMaxBase64Characters = 10485760;

  explicit TencentCloudOcrGateway(TencentCloudApiClient& client) : client_(client) {}

  // Fails with TencentCloudFailure; a detection or reply field of the wrong type with
  // std::runtime_error.
  QCoro::Task<TencentOcrResult> recognize(common::CancelToken token, QByteArray image) override;

 private:
  TencentCloudApiClient& client_;
};

}  // namespace app
