#include "platform/system/runtime_directory.h"

#include "common/private_temp.h"

namespace platform::system {

QString runtimeDirectory(QString* error) {
  const common::Expected<QString> dir = common::privateRuntimeDir();
  if (dir) return *dir;
  if (error) *error = QStringLiteral("runtime folder: %1").arg(dir.error().message);
  return QString();
}

}  // namespace platform::system
