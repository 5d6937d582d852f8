#include "platform/engine/app_module_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <future>
#include <mutex>

namespace platform {
namespace {

struct Opened {
  void* handle = nullptr;
  QString failure;  // dlerror's text when the handle is null
};

Opened open(const QByteArray& path) {
  // Lazy binding: the functions of its many libraries are bound when first called, not all at
  // start (the data references are bound now either way).
  void* handle = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
  return {handle, handle ? QString() : QString::fromLocal8Bit(dlerror())};
}

std::mutex& loaderMutex() {
  static std::mutex mutex;
  return mutex;
}

// Modules being opened or opened, by absolute path. Guarded by loaderMutex().
QHash<QString, std::shared_future<Opened>>& openings() {
  static QHash<QString, std::shared_future<Opened>> map;
  return map;
}

std::shared_future<Opened> opening(const QString& path, std::launch policy) {
  std::lock_guard lock(loaderMutex());
  auto it = openings().constFind(path);
  if (it != openings().constEnd()) return *it;
  std::shared_future<Opened> started = std::async(policy, &open, QFile::encodeName(path)).share();
  openings().insert(path, started);
  return started;
}

}  // namespace

void AppModuleLoader::preload(const QString& modulePath) {
  (void)opening(QFileInfo(modulePath).absoluteFilePath(), std::launch::async);
}

common::Expected<AppEntryFunction> AppModuleLoader::load(const QString& modulePath) {
  static std::mutex entriesMutex;
  static QHash<QString, AppEntryFunction> loaded;

  const QString path = QFileInfo(modulePath).absoluteFilePath();
  {
    std::lock_guard lock(entriesMutex);
    if (auto it = loaded.constFind(path); it != loaded.constEnd()) return *it;
  }
  const Opened opened = opening(path, std::launch::deferred).get();
  const auto forget = [&path] {
    std::lock_guard lock(loaderMutex());
    openings().remove(path);  // a later load tries again
  };
  if (!opened.handle) {
    forget();
    return common::Error{QStringLiteral("moduleLoadFailed"),
                         QStringLiteral("cannot load app module %1: %2").arg(path, opened.failure), nullptr};
  }
  auto entry = reinterpret_cast<AppEntryFunction>(dlsym(opened.handle, kAppEntrySymbol));
  if (!entry) {
    dlclose(opened.handle);
    forget();
    return common::Error{QStringLiteral("moduleEntryMissing"),
                         QStringLiteral("app module %1 has no entry point %2").arg(path, QLatin1String(kAppEntrySymbol)),
                         nullptr};
  }
  std::lock_guard lock(entriesMutex);
  loaded.insert(path, entry);
  return entry;
}

}  // namespace platform
