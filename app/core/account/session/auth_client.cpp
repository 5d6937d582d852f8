#include "app/core/account/session/auth_client.h"

#include <QSysInfo>
#include <QUrl>

#include "app/core/account/session/api_client.h"
#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/api_reply_fields.h"
#include "app/core/foundation/storage/token_store.h"
#include "common/json_fields.h"

namespace app::account {
namespace {

using common::Json;

const QString kDevicesPath = QString::fromUtf8("/app/account/devices");
const QString kAvatarPath = QString::fromUtf8("/app/profile/avatar");
const QString kInfoPath = QString::fromUtf8("/app/auth/info");
const QString kBootstrapPath = QString::fromUtf8("/app/session/bootstrap");

std::string utf8(const QString& text) { return text.toStdString(); }

ApiException refusal(const char* message) { return ApiException(ApiFailureKind::application, QString::fromUtf8(message)); }

DeviceDto readDevice(const Json& entry) {
  DeviceDto device;
  device.installationId = requireString(common::fieldOf(entry, "installationId"), kDevicesPath);
  device.deviceName = optionalString(common::fieldOf(entry, "deviceName"), kDevicesPath);
  device.platform = optionalString(common::fieldOf(entry, "platform"), kDevicesPath);
  optionalString(common::fieldOf(entry, "status"), kDevicesPath);  // checked, not kept
  device.lastActiveAt = optionalString(common::fieldOf(entry, "lastActiveAt"), kDevicesPath);
  if (device.lastActiveAt.isEmpty()) device.lastActiveAt = optionalString(common::fieldOf(entry, "lastSeenAt"), kDevicesPath);
  device.deviceType = optionalString(common::fieldOf(entry, "deviceType"), kDevicesPath);
  device.current = optionalBool(common::fieldOf(entry, "current"), kDevicesPath).value_or(false);
  return device;
}

}  // namespace

AuthClient::AuthClient(std::shared_ptr<ApiClient> api, TokenStore& tokens, QString appVersion)
    : api_(api), tokens_(tokens), appVersion_(std::move(appVersion)) {}

DeviceListDto AuthClient::readDeviceList(const Json& data) {
  if (!data.is_object()) throw contractFailure(kDevicesPath + QString::fromUtf8(" 返回 data 不是对象"));
  const auto list = data.find("devices");
  if (list == data.end() || !list->is_array())
    throw contractFailure(kDevicesPath + QString::fromUtf8(" 缺少有效字段 devices"));
  DeviceListDto result;
  for (const Json& entry : *list) {
    if (!entry.is_object())
      throw contractFailure(kDevicesPath + QString::fromUtf8(" devices 字段类型无效"),
                            QString::fromUtf8("expected an object, found ") + QString::fromStdString(common::jsonTypeName(entry)));
    result.devices.push_back(readDevice(entry));
  }
  return result;
}

QCoro::Task<QString> AuthClient::tokenCall(QString path, Json body) {
  const auto api = api_;
  ApiCallArgs args;
  args.data = std::move(body);
  const Json envelope = co_await api->call("POST", path, std::move(args));
  co_return requireString(common::fieldOf(requireDataMap(envelope, path), "token"), path);
}

// The public operations build their bodies outside a coroutine: GCC 12 miscompiles braced JSON
// literals inside coroutine bodies.
QCoro::Task<QString> AuthClient::login(QString email, QString password) {
  return tokenCall(QStringLiteral("/app/auth/login"),
                   Json{{"email", utf8(email)}, {"password", utf8(password)}, {"projectId", api_->projectId()}});
}

QCoro::Task<QString> AuthClient::loginByCode(QString email, QString code) {
  return tokenCall(QStringLiteral("/app/auth/login-by-code"),
                   Json{{"email", utf8(email)}, {"code", utf8(code)}, {"projectId", api_->projectId()}});
}

QCoro::Task<QString> AuthClient::registerAccount(QString email, QString code, QString password) {
  return tokenCall(QStringLiteral("/app/auth/register"),
                   Json{{"email", utf8(email)}, {"code", utf8(code)}, {"password", utf8(password)},
                        {"projectId", api_->projectId()}});
}

QCoro::Task<void> AuthClient::post(QString path, Json body) {
  const auto api = api_;
  ApiCallArgs args;
  args.data = std::move(body);
  co_await api->call("POST", path, std::move(args));
}

QCoro::Task<void> AuthClient::sendCode(QString email, QString type) {
  return post(QStringLiteral("/app/auth/send-code"),
              Json{{"email", utf8(email)}, {"type", utf8(type)}, {"projectId", api_->projectId()}});
}

QCoro::Task<void> AuthClient::resetPassword(QString email, QString code, QString newPassword) {
  return post(QStringLiteral("/app/auth/reset-password"), Json{{"email", utf8(email)},
                                                               {"code", utf8(code)},
                                                               {"newPassword", utf8(newPassword)},
                                                               {"projectId", api_->projectId()}});
}

QCoro::Task<void> AuthClient::changePassword(QString oldPassword, QString newPassword) {
  return post(QStringLiteral("/app/auth/change-password"),
              Json{{"oldPassword", utf8(oldPassword)}, {"newPassword", utf8(newPassword)}});
}

QCoro::Task<void> AuthClient::updateName(QString userName) {
  return post(QStringLiteral("/app/auth/update-name"), Json{{"userName", utf8(userName)}});
}

QCoro::Task<UserProfileDto> AuthClient::info() {
  const Json envelope = co_await api_->call("GET", kInfoPath);
  const Json data = requireDataMap(envelope, kInfoPath);
  UserProfileDto profile;
  profile.publicUserId = requireString(common::fieldOf(data, "publicUserId"), kInfoPath);
  profile.email = requireString(common::fieldOf(data, "email"), kInfoPath);
  profile.userName = optionalString(common::fieldOf(data, "userName"), kInfoPath);
  profile.avatar = optionalString(common::fieldOf(data, "avatar"), kInfoPath);
  co_return profile;
}

QCoro::Task<QString> AuthClient::uploadAvatar(QByteArray jpegBytes) {
  if (jpegBytes.isEmpty()) throw refusal("头像文件为空");
  ApiCallArgs args;
  args.form.emplace().push_back(ApiFormFile{QByteArray("avatar"), QByteArray("image/jpeg"), jpegBytes});
  const Json envelope = co_await api_->call("POST", kAvatarPath, std::move(args));
  QString avatar;
  const auto data = envelope.find("data");
  if (data != envelope.end() && !data->is_null()) {
    if (data->is_string()) {
      avatar = QString::fromStdString(data->get<std::string>()).trimmed();
    } else if (data->is_object()) {
      const auto field = data->find("avatar");
      if (field != data->end() && !field->is_null()) {
        if (!field->is_string()) throw contractFailure(kAvatarPath + QString::fromUtf8(" 字段 avatar 类型无效"));
        avatar = QString::fromStdString(field->get<std::string>()).trimmed();
      }
    } else {
      throw contractFailure(kAvatarPath + QString::fromUtf8(" 返回 data 类型无效"));
    }
  }
  if (!avatar.isEmpty()) co_return avatar;
  const UserProfileDto profile = co_await info();
  if (!profile.avatar.isEmpty()) co_return profile.avatar;
  throw refusal("头像上传成功，但服务器未返回头像地址");
}

Json AuthClient::deviceIdentity(const QString& installationId) const {
  return Json{{"installationId", utf8(installationId)},
              {"deviceName", utf8(QSysInfo::machineHostName())},
              {"platform", utf8(platformName())},
              {"appVersion", utf8(appVersion_)}};
}

QCoro::Task<void> AuthClient::deviceLogin() {
  lastDevices_.reset();
  const auto api = api_;
  Json identity = deviceIdentity(co_await tokens_.ensureInstallationId());
  ApiCallArgs args;
  args.data = std::move(identity);
  const Json envelope = co_await api->call("POST", QString::fromUtf8("/app/auth/device-login"), std::move(args));
  lastDevices_ = readDeviceList(requireDataMap(envelope, kDevicesPath));
}

QCoro::Task<SessionBootstrapDto> AuthClient::bootstrap() {
  const auto api = api_;
  Json identity = deviceIdentity(co_await tokens_.ensureInstallationId());
  ApiCallArgs args;
  args.data = std::move(identity);
  const Json envelope = co_await api->call("POST", kBootstrapPath, std::move(args));
  const Json data = requireDataMap(envelope, kBootstrapPath);
  const QString notObject = kBootstrapPath + QString::fromUtf8(" 返回 data 不是对象");
  const auto user = data.find("user");
  if (user == data.end() || !user->is_object()) throw contractFailure(notObject);
  const auto sync = data.find("sync");
  if (sync == data.end() || !sync->is_object()) throw contractFailure(notObject);
  SessionBootstrapDto result;
  result.publicUserId = requireString(common::fieldOf(*user, "publicUserId"), kBootstrapPath);
  const auto seats = data.find("deviceSeats");
  result.devices = readDeviceList(seats == data.end() ? Json(nullptr) : *seats);
  result.cursor = requireString(common::fieldOf(*sync, "cursor"), kBootstrapPath);
  co_return result;
}

QCoro::Task<DeviceListDto> AuthClient::devices(QString installationId) {
  ApiCallArgs args;
  if (!installationId.isEmpty()) args.query.emplace_back(QString::fromUtf8("installationId"), installationId);
  const Json envelope = co_await api_->call("GET", kDevicesPath, std::move(args));
  co_return readDeviceList(requireDataMap(envelope, kDevicesPath));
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
