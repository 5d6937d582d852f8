#include "app/core/ocr/cloud/tencent_cloud_tc3_signer.h"

#include <QDateTime>
#include <QTimeZone>
#include <QStringList>

#include <stdexcept>

#include "common/crypto.h"

namespace app {

namespace {

const QString kContentType = QStringLiteral("application/json; charset=utf-8");

}  // namespace

QString TencentCloudSignedRequest::header(const QString& name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

QString TencentCloudTc3Signer::sha256Hex(const QString& text) { return common::sha256Hex(text.toUtf8()); }

QString TencentCloudTc3Signer::utcDate(qint64 timestamp) {
  return QDateTime::fromSecsSinceEpoch(timestamp, QTimeZone::utc()).date().toString(Qt::ISODate);
}

QString TencentCloudTc3Signer::canonicalRequest(const HeaderList& canonicalHeaders, const QString& payload) {
  QString headers;
  QStringList names;
  for (const auto& [name, value] : canonicalHeaders) {
    headers += name + QLatin1Char(':') + value + QLatin1Char('\n');
    names << name;
  }
  return QStringLiteral("POST\n/\n\n") + headers + QLatin1Char('\n') + names.join(QLatin1Char(';')) + QLatin1Char('\n') +
         sha256Hex(payload);
}

QString TencentCloudTc3Signer::stringToSign(qint64 timestamp, const QString& credentialScope, const QString& canonical) {
  return QStringLiteral("TC3-HMAC-SHA256\n") + QString::number(timestamp) + QLatin1Char('\n') + credentialScope +
         QLatin1Char('\n') + sha256Hex(canonical);
}

QString TencentCloudTc3Signer::signature(const QString& secretKey, const QString& date, const QString& service,
                                         const QString& toSign) {
  const QByteArray secretDate = common::hmacSha256(("TC3" + secretKey).toUtf8(), date.toUtf8());
  const QByteArray secretService = common::hmacSha256(secretDate, service.toUtf8());
  const QByteArray secretSigning = common::hmacSha256(secretService, "tc3_request");
  return QString::fromLatin1(common::hmacSha256(secretSigning, toSign.toUtf8()).toHex());
}

TencentCloudSignedRequest TencentCloudTc3Signer::sign(const QString& action, const QString& host, const QString& payload,
                                                      const QString& secretId, const QString& secretKey,
                                                      const QString& service, qint64 timestamp) const {
  if (secretId.isEmpty() || secretKey.isEmpty())
    throw std::invalid_argument("Tencent Cloud credentials must not be empty.");
  if (service.isEmpty() || host.isEmpty() || action.isEmpty())
    throw std::invalid_argument("Tencent Cloud signing fields must not be empty.");
  if (timestamp <= 0) throw std::invalid_argument("timestamp: must be greater than 0");

  const HeaderList canonicalHeaders{{QStringLiteral("content-type"), kContentType},
                                    {QStringLiteral("host"), host},
                                    {QStringLiteral("x-tc-action"), action.toLower()}};
  const QString date = utcDate(timestamp);
  const QString scope = date + QLatin1Char('/') + service + QStringLiteral("/tc3_request");
  const QString signed_ = signature(secretKey, date, service, stringToSign(timestamp, scope, canonicalRequest(canonicalHeaders, payload)));
  TencentCloudSignedRequest request;
  request.headers = {
      {QStringLiteral("Authorization"), QStringLiteral("TC3-HMAC-SHA256 Credential=") + secretId + QLatin1Char('/') + scope +
                                            QStringLiteral(", SignedHeaders=content-type;host;x-tc-action, Signature=") + signed_},
      {QStringLiteral("Content-Type"), kContentType},
      {QStringLiteral("Host"), host},
      {QStringLiteral("X-TC-Action"), action},
      {QStringLiteral("X-TC-Region"), QString::fromLatin1(kRegion)},
      {QStringLiteral("X-TC-Timestamp"), QString::number(timestamp)},
      {QStringLiteral("X-TC-Version"), QString::fromLatin1(kVersion)},
  };
  return request;
}

}  // namespace app
