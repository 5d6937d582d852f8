#pragma once

#include <QString>

#include "app/core/account/session/account_records.h"
#include "common/json.h"

// The account endpoints' bodies and replies; every reply failure is a contract ApiException whose
// message names the endpoint path and the field.
namespace app::account {

// The endpoints whose replies are read here, as the client calls them and the messages name them.
inline const QString kDevicesPath = QStringLiteral("/app/account/devices");
inline const QString kAvatarPath = QStringLiteral("/app/profile/avatar");
inline const QString kInfoPath = QStringLiteral("/app/auth/info");
inline const QString kBootstrapPath = QStringLiteral("/app/session/bootstrap");

common::Json passwordLoginBody(const QString& email, const QString& password, int projectId);
common::Json codeLoginBody(const QString& email, const QString& code, int projectId);
common::Json registerBody(const QString& email, const QString& code, const QString& password, int projectId);
common::Json sendCodeBody(const QString& email, const QString& type, int projectId);
common::Json resetPasswordBody(const QString& email, const QString& code, const QString& newPassword, int projectId);
common::Json changePasswordBody(const QString& oldPassword, const QString& newPassword);
common::Json updateNameBody(const QString& userName);
// This device as the sign-in and bootstrap endpoints expect it.
common::Json deviceIdentityBody(const QString& installationId, const QString& platform, const QString& appVersion);

// The token of a sign-in reply.
QString readToken(const common::Json& envelope, const QString& path);
UserProfileDto readProfile(const common::Json& envelope);
// The avatar address of an upload reply; empty when the reply names none.
QString readUploadedAvatar(const common::Json& envelope);
// The device list of a device sign-in or device list reply.
DeviceListDto readDevices(const common::Json& envelope);
// The `data` of a device list reply; messages name "/app/account/devices".
DeviceListDto readDeviceList(const common::Json& data);
SessionBootstrapDto readBootstrap(const common::Json& envelope);

}  // namespace app::account
