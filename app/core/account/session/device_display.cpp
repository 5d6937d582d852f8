#include "app/core/account/session/device_display.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace app::account {

QString deviceTitle(const DeviceDto& device, const QSet<QString>& previousIds) {
  const QString name = device.deviceName.isEmpty() ? device.installationId : device.deviceName;
  if (device.current) return name + QStringLiteral("（本机）");
  if (previousIds.contains(device.installationId)) return name + QStringLiteral("（本机旧安装记录）");
  return name;
}

QString deviceTypeLabel(const QString& deviceType) {
  if (deviceType == QLatin1String("desktop_app")) return QStringLiteral("桌面 App");
  if (deviceType == QLatin1String("chrome_extension")) return QStringLiteral("Chrome 插件");
  return deviceType;
}

QString lastActiveDay(const QString& lastActiveAt) {
  const QString text = lastActiveAt.trimmed();
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?"
                     "(Z|[+-]\\d{2}:?\\d{2})?$"));
  const QRegularExpressionMatch m = pattern.match(text);
  const QString dash = QStringLiteral("—");
  if (!m.hasMatch()) return dash;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return dash;
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!time.isValid()) return dash;
  QDate day = date;
  if (const QString zone = m.captured(7); !zone.isEmpty()) {
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
      const QString digits = QString(zone).remove(u':');
      offsetSeconds = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (zone.startsWith(u'-') ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
    day = utc.addSecs(8 * 3600).date();
  }
  return day.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace app::account
