#include "platform/system/runtime_directory.h"

#include "common/private_temp.h"

namespace platform::system {

common::Expected<QString> runtimeDirectory() {
  const common::Expected<QString> dir = common::privateRuntimeDir();
  if (dir) return *dir;
  return common::Error{dir.error().code, QStringLiteral("runtime folder: %1").arg(dir.error().message),
                       dir.error().details};
}

}  // namespace platform::system
