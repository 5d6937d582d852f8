#include "platform/engine/app_module_loader.h"

#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <mutex>

namespace platform {

AppEntryFunction AppModuleLoader::load(const QString& modulePath, QString* error) {
  static std::mutex mutex;
  static QHash<QString, AppEntryFunction> loaded;

  const QString path = QFileInfo(modulePath).absoluteFilePath();
  std::lock_guard lock(mutex);
  if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;

  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = QStringLiteral("cannot load app module %1: %2").arg(path, QString::fromLocal8Bit(dlerror()));
    return nullptr;
  }
  auto entry = reinterpret_cast<AppEntryFunction>(dlsym(handle, kAppEntrySymbol));
  if (!entry) {
    if (error) *error = QStringLiteral("app module %1 has no entry point %2").arg(path, QLatin1String(kAppEntrySymbol));
    dlclose(handle);
    return nullptr;
  }
  loaded.insert(path, entry);
  return entry;
}

}  // namespace platform
