#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace app {

using HeaderList = std::vector<std::pair<QString, QString>>;

// The HTTP headers of one signed request.
struct TencentCloudSignedRequest {
  HeaderList headers;
  // The value of a header by its exact name; empty when absent.
  QString header(const QString& name) const;
};

// The published TC3-HMAC-SHA256 scheme of the cloud API 3.0: POST to "/", no query, signed
// headers content-type, host and x-tc-action.
class TencentCloudTc3Signer {
 public:
  static constexpr const char* kRegion = "ap-guangzhou";
  static constexpr const char* kVersion = "2018-11-19";

  // Throws std::invalid_argument for empty credentials, fields or a timestamp of 0 or less.
  TencentCloudSignedRequest sign(const QString& action, const QString& host, const QString& payload, const QString& secretId,
                                 const QString& secretKey, const QString& service, qint64 timestamp) const;

  static QString sha256Hex(const QString& text);

  // The scheme's steps, each as the vendor documents it.
  static QString canonicalRequest(const HeaderList& canonicalHeaders, const QString& payload);
  static QString stringToSign(qint64 timestamp, const QString& credentialScope, const QString& canonicalRequest);
  static QString signature(const QString& secretKey, const QString& date, const QString& service,
                           const QString& stringToSign);
  // yyyy-mm-dd of the timestamp in UTC.
  static QString utcDate(qint64 timestamp);
};

}  // namespace app
