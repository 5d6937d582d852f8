#include "platform/engine/engine.h"

#include "platform/engine/app_module_loader.h"

#include <exception>

namespace platform {

Engine::Engine(EngineProject project, Options options)
    : project_(std::move(project)),
      options_(std::move(options)),
      platformSide_(std::make_unique<BinaryMessenger>()),
      appSide_(std::make_unique<BinaryMessenger>()),
      view_(new EngineView) {
  BinaryMessenger::link(*platformSide_, *appSide_);
  if (options_.initialSize.isValid()) view_->resize(options_.initialSize);
  registrar_ = std::make_unique<PluginRegistrar>(*this, view_.data(), *platformSide_);
}

Engine::~Engine() {
  app_.reset();
  registrar_->clear();
  delete view_.data();
}

bool Engine::run(QString* error) {
  if (started_) {
    if (error) *error = QStringLiteral("engine already started");
    return app_ != nullptr;
  }
  started_ = true;
  const QString path = project_.resolvedAppModulePath();
  AppEntryFunction entry = AppModuleLoader::load(path, error);
  if (!entry) return false;
  AppEntryArguments arguments{project_.entryPointArguments, options_.launchText, options_.subWindow};
  try {
    app_.reset(entry(this, &arguments));
  } catch (const std::exception& e) {
    if (error) *error = QStringLiteral("app module %1 failed to start: %2").arg(path, QString::fromUtf8(e.what()));
    return false;
  }
  if (!app_) {
    if (error) *error = QStringLiteral("app module %1 returned no instance").arg(path);
    return false;
  }
  return true;
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
  if (view_) view_->addNextFrameCallback(std::move(callback));
}

void Engine::forceRedraw() {
  if (view_) view_->forceRedraw();
}

void Engine::reloadSystemFonts() {
  if (!view_) return;
  view_->setFont(QFont());
  view_->forceRedraw();
}

}  // namespace platform
