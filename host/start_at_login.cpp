#include "host/start_at_login.h"

#include <QCoreApplication>

#include "platform/system/autostart.h"

namespace host {

bool isStorePackage() { return false; }

bool isStartupEnabled() { return platform::system::Autostart::isEnabled(); }

bool setStartupEnabled(bool enable) {
  using platform::system::Autostart;
  if (!enable) {
    return Autostart::disable().hasValue();
  }
  const QString program = QCoreApplication::applicationFilePath();
  if (program.isEmpty()) {
    return false;
  }
  return Autostart::enable(program).hasValue();
}

}  // namespace host
