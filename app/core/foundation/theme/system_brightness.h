#pragma once

#include <QDBusVariant>
#include <QObject>

#include "app/core/foundation/theme/app_theme.h"

namespace app {

// The desktop's light/dark preference from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark). Light when the portal, the key
// or the session bus is absent. Reads are asynchronous; the GUI thread never waits on D-Bus.
class SystemBrightness : public QObject {
  Q_OBJECT
 public:
  explicit SystemBrightness(QObject* parent = nullptr);

  PlatformBrightness current() const { return current_; }
  // Asks the portal once; `changed` follows when the answer differs from current().
  void refresh();

  static PlatformBrightness fromColorScheme(uint value) {
    return value == 1 ? PlatformBrightness::dark : PlatformBrightness::light;
  }

 signals:
  void changed(app::PlatformBrightness brightness);
  void refreshed();

 private slots:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void set(PlatformBrightness brightness);

  PlatformBrightness current_ = PlatformBrightness::light;
};

}  // namespace app
