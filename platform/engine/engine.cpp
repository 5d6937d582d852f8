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

common::Expected<void> Engine::run() {
  if (started_) {
    if (app_ != nullptr) return {};
    return common::Error{QStringLiteral("engineAlreadyStarted"), QStringLiteral("engine already started"), nullptr};
  }
  started_ = true;
  const QString path = project_.resolvedAppModulePath();
  const common::Expected<AppEntryFunction> entry = AppModuleLoader::load(path);
  if (!entry) return entry.error();
  AppEntryArguments arguments{project_.entryPointArguments, options_.launchText, options_.subWindow};
  try {
    app_.reset((*entry)(this, &arguments));
  } catch (const std::exception& e) {
    return common::Error{QStringLiteral("appStartFailed"),
                         QStringLiteral("app module %1 failed to start: %2").arg(path, QString::fromUtf8(e.what())),
                         nullptr};
  }
  if (!app_) {
    return common::Error{QStringLiteral("appNoInstance"), QStringLiteral("app module %1 returned no instance").arg(path),
                         nullptr};
  }
  return {};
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
