#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace app::account {

// Reply records of the account endpoints; texts are trimmed.
struct UserProfileDto {
  QString publicUserId;
  QString email;
  QString userName;
  QString avatar;
};

struct DeviceDto {
  QString installationId;
  QString deviceName;
  QString platform;
  QString lastActiveAt;  // lastActiveAt, else lastSeenAt
  QString deviceType;
  bool current = false;
  bool operator==(const DeviceDto&) const = default;
};

struct DeviceListDto {
  std::vector<DeviceDto> devices;
  bool operator==(const DeviceListDto&) const = default;
};

struct SessionBootstrapDto {
  QString publicUserId;
  DeviceListDto devices;
  QString cursor;
};

}  // namespace app::account
