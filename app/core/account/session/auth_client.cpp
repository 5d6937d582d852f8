#include "app/core/account/session/auth_client.h"

#include <QUrl>

#include "app/core/account/session/api_client_wire.h"
#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/auth_wire.h"
#include "app/core/foundation/storage/token_store.h"

namespace app::account {
namespace {

using common::Json;

ApiException refusal(const char* message) { return ApiException(ApiFailureKind::application, QString::fromUtf8(message)); }

ApiCallArgs jsonBody(Json body) {
  ApiCallArgs args;
  args.data = std::move(body);
  return args;
}

QCoro::Task<QString> tokenCall(std::shared_ptr<ApiClient> api, QString path, Json body) {
  const Json envelope = co_await api->call("POST", path, jsonBody(std::move(body)));
  co_return readToken(envelope, path);
}

QCoro::Task<void> post(std::shared_ptr<ApiClient> api, QString path, Json body) {
  co_await api->call("POST", path, jsonBody(std::move(body)));
}

}  // namespace

AuthClient::AuthClient(std::shared_ptr<ApiClient> api, TokenStore& tokens, QString appVersion)
    : api_(api), tokens_(tokens), appVersion_(std::move(appVersion)) {}

// The public operations build their bodies outside a coroutine: GCC 12 miscompiles braced JSON
// literals inside coroutine bodies.
QCoro::Task<QString> AuthClient::login(QString email, QString password) {
  return tokenCall(api_, QStringLiteral("/app/auth/login"), passwordLoginBody(email, password, api_->projectId()));
}

QCoro::Task<QString> AuthClient::loginByCode(QString email, QString code) {
  return tokenCall(api_, QStringLiteral("/app/auth/login-by-code"), codeLoginBody(email, code, api_->projectId()));
}

QCoro::Task<QString> AuthClient::registerAccount(QString email, QString code, QString password) {
  return tokenCall(api_, QStringLiteral("/app/auth/register"), registerBody(email, code, password, api_->projectId()));
}

QCoro::Task<void> AuthClient::sendCode(QString email, QString type) {
  return post(api_, QStringLiteral("/app/auth/send-code"), sendCodeBody(email, type, api_->projectId()));
}

QCoro::Task<void> AuthClient::resetPassword(QString email, QString code, QString newPassword) {
  return post(api_, QStringLiteral("/app/auth/reset-password"),
              resetPasswordBody(email, code, newPassword, api_->projectId()));
}

QCoro::Task<void> AuthClient::changePassword(QString oldPassword, QString newPassword) {
  return post(api_, QStringLiteral("/app/auth/change-password"), changePasswordBody(oldPassword, newPassword));
}

QCoro::Task<void> AuthClient::updateName(QString userName) {
  return post(api_, QStringLiteral("/app/auth/update-name"), updateNameBody(userName));
}

QCoro::Task<UserProfileDto> AuthClient::info() {
  const Json envelope = co_await api_->call("GET", kInfoPath);
  co_return readProfile(envelope);
}

QCoro::Task<QString> AuthClient::uploadAvatar(QByteArray jpegBytes) {
  if (jpegBytes.isEmpty()) throw refusal("头像文件为空");
  ApiCallArgs args;
  args.form.emplace().push_back(ApiFormFile{QByteArray("avatar"), QByteArray("image/jpeg"), jpegBytes});
  const Json envelope = co_await api_->call("POST", kAvatarPath, std::move(args));
  const QString avatar = readUploadedAvatar(envelope);
  if (!avatar.isEmpty()) co_return avatar;
  const UserProfileDto profile = co_await info();
  if (!profile.avatar.isEmpty()) co_return profile.avatar;
  throw refusal("头像上传成功，但服务器未返回头像地址");
}

QCoro::Task<void> AuthClient::deviceLogin() {
  lastDevices_.reset();
  const auto api = api_;
  ApiCallArgs args = jsonBody(deviceIdentityBody(co_await tokens_.ensureInstallationId(), platformName(), appVersion_));
  const Json envelope = co_await api->call("POST", QString::fromUtf8("/app/auth/device-login"), std::move(args));
  lastDevices_ = readDevices(envelope);
}

QCoro::Task<SessionBootstrapDto> AuthClient::bootstrap() {
  const auto api = api_;
  ApiCallArgs args = jsonBody(deviceIdentityBody(co_await tokens_.ensureInstallationId(), platformName(), appVersion_));
  const Json envelope = co_await api->call("POST", kBootstrapPath, std::move(args));
  co_return readBootstrap(envelope);
}

QCoro::Task<DeviceListDto> AuthClient::devices(QString installationId) {
  ApiCallArgs args;
  if (!installationId.isEmpty()) args.query.emplace_back(QString::fromUtf8("installationId"), installationId);
  const Json envelope = co_await api_->call("GET", kDevicesPath, std::move(args));
  co_return readDevices(envelope);
}

QCoro::Task<void> AuthClient::deleteDevice(QString installationId) {
  if (installationId.trimmed().isEmpty()) throw refusal("设备 ID 不能为空");
  const QString current = co_await tokens_.ensureInstallationId();
  if (installationId == current) throw refusal("不能删除本机");
  ApiCallArgs args;
  args.query.emplace_back(QString::fromUtf8("currentInstallationId"), current);
  co_await api_->call("DELETE", kDevicesPath + "/" + QString::fromLatin1(QUrl::toPercentEncoding(installationId)),
                     std::move(args));
}

}  // namespace app::account
