#include "app/core/ocr/cloud/tencent_cloud_api_client.h"

#include <QDateTime>
#include <QTimeZone>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"

namespace app {

using Code = TencentCloudFailureCode;

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (text.contains(QLatin1String(word))) return true;
  return false;
}

}  // namespace

TencentCloudApiClient::TencentCloudApiClient(SecureSecretStore& secrets, const common::Clock& clock, QUrl endpoint,
                                             ai::AiHttpExchange::Timeouts timeouts)
    : credentials_(secrets), clock_(clock), endpoint_(std::move(endpoint)), timeouts_(timeouts) {}

TencentCloudFailureCode TencentCloudApiClient::classifyTencentCloudFailure(const std::optional<QString>& providerCode,
                                                                           std::optional<int> status,
                                                                           std::optional<ai::AiHttpError::Kind> transport) {
  using K = ai::AiHttpError::Kind;
  if (transport == K::cancelled) return Code::cancelled;
  if (transport == K::connectTimeout || transport == K::sendTimeout || transport == K::receiveTimeout) return Code::timedOut;
  const QString text = providerCode.value_or(QString()).toLower();
  if (containsAny(text, {"backendtimeout", "timeout"})) return Code::timedOut;
  if (containsAny(text, {"signatureexpire", "signatureexpired", "requestexpired", "requesttimeexpired"}))
    return Code::systemTimeSkew;
  if (containsAny(text, {"invalidsecret", "secretidnotfound", "secretkeynotfound", "signaturefailure", "checkfailed",
                         "invalidcredential"}) ||
      text == QLatin1String("authfailure") || status == 401)
    return Code::authenticationFailed;
  if (containsAny(text, {"unauthorizedoperation", "accessdenied", "permissiondenied"}) || status == 403)
    return Code::permissionDenied;
  if (containsAny(text, {"usernotregistered", "servicenot", "stopusing", "notopened"})) return Code::serviceNotEnabled;
  if (containsAny(text, {"nofreeamount", "serviceisolate", "insufficientbalance", "balancenotenough"}))
    return Code::insufficientBalance;
  if (containsAny(text, {"limitexceeded", "requestlimit", "toomanyrequests"}) || status == 429) return Code::rateLimited;
  if (containsAny(text, {"invalidparameter", "missingparameter", "unsupportedoperation"}) || status == 400)
    return Code::invalidRegionOrParameter;
  return Code::serverFailure;
}

QCoro::Task<ai::AiHttpReply> TencentCloudApiClient::post(QString action, common::CancelToken cancel, QByteArray body) {
  if (action != QLatin1String("GeneralBasicOCR") && action != QLatin1String("GeneralAccurateOCR"))
    throw TencentCloudFailure(Code::invalidRegionOrParameter, QStringLiteral("InvalidLocalRequest"));
  const QString provider = QString::fromLatin1(kTencentProfessionalOcrPresetId);
  const std::optional<QString> secretId = co_await credentials_.read(provider, QStringLiteral("secretId"));
  const std::optional<QString> secretKey = co_await credentials_.read(provider, QStringLiteral("secretKey"));
  if (!secretId || secretId->trimmed().isEmpty() || !secretKey || secretKey->trimmed().isEmpty())
    throw TencentCloudFailure(Code::credentialsMissing);

  const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_.wallMillis(), QTimeZone::utc());
  if (now.date().year() < 2020 || now.date().year() > 2100) throw TencentCloudFailure(Code::systemTimeSkew);
  const QString host = endpoint_.authority(QUrl::FullyEncoded);
  const TencentCloudSignedRequest signed_ = signer_.sign(action, host, QString::fromUtf8(body), secretId->trimmed(),
                                                         secretKey->trimmed(), QStringLiteral("ocr"), now.toSecsSinceEpoch());

  ai::AiHttpExchange::Headers headers;
  for (const auto& [name, value] : signed_.headers) headers.emplace_back(name.toUtf8(), value.toUtf8());

  try {
    co_return co_await ai::fetchHttp("POST", endpoint_.resolved(QUrl(QStringLiteral("/"))), std::move(headers),
                                     std::move(body), timeouts_, cancel);
  } catch (const ai::AiHttpError& e) {
    if (e.kind() == ai::AiHttpError::Kind::tooLarge) throw TencentCloudFailure(Code::badResponse);
    throw TencentCloudFailure(classifyTencentCloudFailure(std::nullopt, std::nullopt, e.kind()));
  }
}

}  // namespace app
