#include "app/core/ocr/cloud/tencent_cloud_failure.h"

namespace app {

namespace {

std::string describe(TencentCloudFailureCode code, const std::optional<QString>& providerCode) {
  return (QStringLiteral("TencentCloudFailure(code: ") + tencentCloudFailureCodeName(code) +
          QStringLiteral(", providerCode: ") + providerCode.value_or(QStringLiteral("null")) + QLatin1Char(')'))
      .toStdString();
}

QString userMessageOf(TencentCloudFailureCode code) {
  switch (code) {
    case TencentCloudFailureCode::credentialsMissing: return QStringLiteral("请先配置腾讯云 SecretId 和 SecretKey");
    case TencentCloudFailureCode::authenticationFailed: return QStringLiteral("腾讯云凭证无效，请检查 SecretId 和 SecretKey");
    case TencentCloudFailureCode::permissionDenied: return QStringLiteral("腾讯云凭证没有调用该服务的权限");
    case TencentCloudFailureCode::serviceNotEnabled: return QStringLiteral("腾讯云服务尚未开通，请先在腾讯云控制台开通");
    case TencentCloudFailureCode::insufficientBalance: return QStringLiteral("腾讯云账户余额或可用额度不足");
    case TencentCloudFailureCode::rateLimited: return QStringLiteral("腾讯云请求过于频繁，请稍后重试");
    case TencentCloudFailureCode::timedOut: return QStringLiteral("腾讯云服务响应超时，请稍后重试");
    case TencentCloudFailureCode::invalidRegionOrParameter: return QStringLiteral("腾讯云地域或请求参数无效，请检查配置");
    case TencentCloudFailureCode::serverFailure: return QStringLiteral("腾讯云服务暂时不可用，请稍后重试");
    case TencentCloudFailureCode::systemTimeSkew: return QStringLiteral("系统时间与标准时间偏差过大，请同步系统时间后重试");
    case TencentCloudFailureCode::cancelled: return QStringLiteral("腾讯云请求已取消");
    case TencentCloudFailureCode::badResponse: return QStringLiteral("腾讯云返回了无法识别的响应");
  }
  return {};
}

}  // namespace

QString tencentCloudFailureCodeName(TencentCloudFailureCode code) {
  switch (code) {
    case TencentCloudFailureCode::credentialsMissing: return QStringLiteral("credentialsMissing");
    case TencentCloudFailureCode::authenticationFailed: return QStringLiteral("authenticationFailed");
    case TencentCloudFailureCode::permissionDenied: return QStringLiteral("permissionDenied");
    case TencentCloudFailureCode::serviceNotEnabled: return QStringLiteral("serviceNotEnabled");
    case TencentCloudFailureCode::insufficientBalance: return QStringLiteral("insufficientBalance");
    case TencentCloudFailureCode::rateLimited: return QStringLiteral("rateLimited");
    case TencentCloudFailureCode::timedOut: return QStringLiteral("timedOut");
    case TencentCloudFailureCode::invalidRegionOrParameter: return QStringLiteral("invalidRegionOrParameter");
    case TencentCloudFailureCode::serverFailure: return QStringLiteral("serverFailure");
    case TencentCloudFailureCode::systemTimeSkew: return QStringLiteral("systemTimeSkew");
    case TencentCloudFailureCode::cancelled: return QStringLiteral("cancelled");
    case TencentCloudFailureCode::badResponse: return QStringLiteral("badResponse");
  }
  return {};
}

TencentCloudFailure::TencentCloudFailure(TencentCloudFailureCode code, std::optional<QString> providerCode,
                                         std::optional<QString> requestId)
    : CodedFailure(describe(code, providerCode), tencentCloudFailureCodeName(code), userMessageOf(code), nullptr),
      code_(code),
      providerCode_(std::move(providerCode)),
      requestId_(std::move(requestId)) {}

QString TencentCloudFailure::toString() const { return QString::fromStdString(what()); }

}  // namespace app
