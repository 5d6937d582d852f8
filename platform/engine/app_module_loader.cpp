#include "platform/engine/app_module_loader.h"

#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <mutex>

namespace platform {

common::Expected<AppEntryFunction> AppModuleLoader::load(const QString& modulePath) {
  static std::mutex mutex;
  static QHash<QString, AppEntryFunction> loaded;

  const QString path = QFileInfo(modulePath).absoluteFilePath();
  std::lock_guard lock(mutex);
  if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;

  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    return common::Error{QStringLiteral("moduleLoadFailed"),
                         QStringLiteral("cannot load app module %1: %2").arg(path, QString::fromLocal8Bit(dlerror())),
                         nullptr};
  }
  auto entry = reinterpret_cast<AppEntryFunction>(dlsym(handle, kAppEntrySymbol));
  if (!entry) {
    common::Error missing{QStringLiteral("moduleEntryMissing"),
                          QStringLiteral("app module %1 has no entry point %2").arg(path, QLatin1String(kAppEntrySymbol)),
                          nullptr};
    dlclose(handle);
    return missing;
  }
  loaded.insert(path, entry);
  return entry;
}

}  // namespace platform
