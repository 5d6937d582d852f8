#include "app/core/account/session/auth_wire.h"

#include <QSysInfo>

#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/api_reply_wire.h"
#include "common/json_fields.h"

namespace app::account {
namespace {

using common::Json;

std::string utf8(const QString& text) { return text.toStdString(); }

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

Json passwordLoginBody(const QString& email, const QString& password, int projectId) {
  return Json{{"email", utf8(email)}, {"password", utf8(password)}, {"projectId", projectId}};
}

Json codeLoginBody(const QString& email, const QString& code, int projectId) {
  return Json{{"email", utf8(email)}, {"code", utf8(code)}, {"projectId", projectId}};
}

Json registerBody(const QString& email, const QString& code, const QString& password, int projectId) {
  return Json{{"email", utf8(email)}, {"code", utf8(code)}, {"password", utf8(password)}, {"projectId", projectId}};
}

Json sendCodeBody(const QString& email, const QString& type, int projectId) {
  return Json{{"email", utf8(email)}, {"type", utf8(type)}, {"projectId", projectId}};
}

Json resetPasswordBody(const QString& email, const QString& code, const QString& newPassword, int projectId) {
  return Json{{"email", utf8(email)}, {"code", utf8(code)}, {"newPassword", utf8(newPassword)}, {"projectId", projectId}};
}

Json changePasswordBody(const QString& oldPassword, const QString& newPassword) {
  return Json{{"oldPassword", utf8(oldPassword)}, {"newPassword", utf8(newPassword)}};
}

Json updateNameBody(const QString& userName) { return Json{{"userName", utf8(userName)}}; }

Json deviceIdentityBody(const QString& installationId, const QString& platform, const QString& appVersion) {
  return Json{{"installationId", utf8(installationId)},
              {"deviceName", utf8(QSysInfo::machineHostName())},
              {"platform", utf8(platform)},
              {"appVersion", utf8(appVersion)}};
}

QString readToken(const Json& envelope, const QString& path) {
  return requireString(common::fieldOf(requireDataMap(envelope, path), "token"), path);
}

UserProfileDto readProfile(const Json& envelope) {
  const Json data = requireDataMap(envelope, kInfoPath);
  UserProfileDto profile;
  profile.publicUserId = requireString(common::fieldOf(data, "publicUserId"), kInfoPath);
  profile.email = requireString(common::fieldOf(data, "email"), kInfoPath);
  profile.userName = optionalString(common::fieldOf(data, "userName"), kInfoPath);
  profile.avatar = optionalString(common::fieldOf(data, "avatar"), kInfoPath);
  return profile;
}

QString readUploadedAvatar(const Json& envelope) {
  const auto data = envelope.find("data");
  if (data == envelope.end() || data->is_null()) return QString();
  if (data->is_string()) return QString::fromStdString(data->get<std::string>()).trimmed();
  if (!data->is_object()) throw contractFailure(kAvatarPath + QString::fromUtf8(" 返回 data 类型无效"));
  const auto field = data->find("avatar");
  if (field == data->end() || field->is_null()) return QString();
  if (!field->is_string()) throw contractFailure(kAvatarPath + QString::fromUtf8(" 字段 avatar 类型无效"));
  return QString::fromStdString(field->get<std::string>()).trimmed();
}

DeviceListDto readDevices(const Json& envelope) { return readDeviceList(requireDataMap(envelope, kDevicesPath)); }

DeviceListDto readDeviceList(const Json& data) {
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

SessionBootstrapDto readBootstrap(const Json& envelope) {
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
  return result;
}

}  // namespace app::account
