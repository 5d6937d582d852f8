#include "platform/plugins/multi_window/multi_window_host.h"

#include <QTimer>

#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/multi_window/sub_window_frame.h"

namespace platform {

struct MultiWindowHost::SubWindow {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<SubWindowFrame> frame;

  ~SubWindow() {
    engine.reset();  // app, plug-ins and view first; the frame is empty after that
    frame.reset();
  }
};

MultiWindowHost::MultiWindowHost(EngineProject project, QObject* parent) : QObject(parent), project_(std::move(project)) {}

MultiWindowHost::~MultiWindowHost() { subWindows_.clear(); }

MultiWindow* MultiWindowHost::attach(Engine& engine) {
  if (auto* existing = engine.registrar().get<MultiWindow>()) return existing;
  const QString id = QString::number(nextId_++);
  auto* plugin = engine.registrar().add(std::make_unique<MultiWindow>(engine.registrar(), *this, id));
  windows_.insert(id, plugin);
  return plugin;
}

QString MultiWindowHost::createWindow(const QString& launchText, bool hiddenAtLaunch, QString* error) {
  auto sub = std::make_shared<SubWindow>();
  sub->engine = std::make_unique<Engine>(project_, Engine::Options{launchText, true, {}});
  const QString id = attach(*sub->engine)->windowId();
  sub->frame = std::make_unique<SubWindowFrame>(sub->engine->view());
  if (windowCreated_) windowCreated_(*sub->engine);
  QString why;
  if (!sub->engine->run(&why)) {
    if (error) *error = QStringLiteral("window %1 could not start: %2").arg(id, why);
    return {};  // `sub` takes the engine and its id with it
  }
  connect(sub->frame.get(), &SubWindowFrame::closeAccepted, this, [this, id] { destroy(id, nullptr); });
  subWindows_.emplace(id, sub);
  if (!hiddenAtLaunch) sub->frame->show();
  return id;
}

QWidget* MultiWindowHost::windowOf(const QString& windowId, MethodError* error) const {
  MultiWindow* target = find(windowId);
  QWidget* window = target ? target->window() : nullptr;
  if (!window && error) *error = {QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("no window has the id %1").arg(windowId), nullptr};
  return window;
}

bool MultiWindowHost::show(const QString& windowId, MethodError* error) {
  QWidget* window = windowOf(windowId, error);
  if (window) window->show();
  return window;
}

bool MultiWindowHost::hide(const QString& windowId, MethodError* error) {
  QWidget* window = windowOf(windowId, error);
  if (window) window->hide();
  return window;
}

bool MultiWindowHost::close(const QString& windowId, MethodError* error) {
  QWidget* window = windowOf(windowId, error);
  if (window) window->close();
  return window;
}

bool MultiWindowHost::destroy(const QString& windowId, MethodError* error) {
  auto it = subWindows_.find(windowId);
  if (it == subWindows_.end()) {
    if (error)
      *error = find(windowId) ? MethodError{QStringLiteral("WINDOW_NOT_OWNED"),
                                            QStringLiteral("window %1 was not created by the facility").arg(windowId), nullptr}
                              : MethodError{QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("no window has the id %1").arg(windowId), nullptr};
    return false;
  }
  std::shared_ptr<SubWindow> sub = std::move(it->second);
  subWindows_.erase(it);
  forget(windowId);
  sub->frame->hide();
  QTimer::singleShot(0, this, [sub] {});  // the last reference goes with the timer's functor
  return true;
}

}  // namespace platform
