#pragma once

#include <QSet>
#include <QString>

#include "app/core/account/session/account_records.h"

namespace app::account {

// The row title of a device: its name (or id), marked when it is this installation or an earlier
// installation on this machine.
QString deviceTitle(const DeviceDto& device, const QSet<QString>& previousIds);
// "桌面 App", "Chrome 插件", or the type itself.
QString deviceTypeLabel(const QString& deviceType);
// The day of an ISO 8601 time as YYYY-MM-DD: zoned times in China Standard Time, others as
// written; "—" when it cannot be read.
QString lastActiveDay(const QString& lastActiveAt);

}  // namespace app::account
