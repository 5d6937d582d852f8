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

common::Expected<QString> MultiWindowHost::createWindow(const QString& launchText, bool hiddenAtLaunch) {
  auto sub = std::make_shared<SubWindow>();
  sub->engine = std::make_unique<Engine>(project_, Engine::Options{launchText, true, {}});
  const QString id = attach(*sub->engine)->windowId();
  sub->frame = std::make_unique<SubWindowFrame>(sub->engine->view());
  if (windowCreated_) windowCreated_(*sub->engine);
  if (const common::Expected<void> started = sub->engine->run(); !started) {
    // `sub` takes the engine and its id with it
    return common::Error{QStringLiteral("WINDOW_START_FAILED"),
                         QStringLiteral("window %1 could not start: %2").arg(id, started.error().message), nullptr};
  }
  connect(sub->frame.get(), &SubWindowFrame::closeAccepted, this, [this, id] { (void)destroy(id); });
  subWindows_.emplace(id, sub);
  if (!hiddenAtLaunch) sub->frame->show();
  return id;
}

common::Expected<QWidget*> MultiWindowHost::windowOf(const QString& windowId) const {
  MultiWindow* target = find(windowId);
  QWidget* window = target ? target->window() : nullptr;
  if (!window) {
    return common::Error{QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("no window has the id %1").arg(windowId), nullptr};
  }
  return window;
}

common::Expected<void> MultiWindowHost::show(const QString& windowId) {
  const common::Expected<QWidget*> window = windowOf(windowId);
  if (!window) return window.error();
  (*window)->show();
  return {};
}

common::Expected<void> MultiWindowHost::hide(const QString& windowId) {
  const common::Expected<QWidget*> window = windowOf(windowId);
  if (!window) return window.error();
  (*window)->hide();
  return {};
}

common::Expected<void> MultiWindowHost::close(const QString& windowId) {
  const common::Expected<QWidget*> window = windowOf(windowId);
  if (!window) return window.error();
  (*window)->close();
  return {};
}

common::Expected<void> MultiWindowHost::destroy(const QString& windowId) {
  auto it = subWindows_.find(windowId);
  if (it == subWindows_.end()) {
    return find(windowId) ? common::Error{QStringLiteral("WINDOW_NOT_OWNED"),
                                          QStringLiteral("window %1 was not created by the facility").arg(windowId), nullptr}
                          : common::Error{QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("no window has the id %1").arg(windowId), nullptr};
  }
  std::shared_ptr<SubWindow> sub = std::move(it->second);
  subWindows_.erase(it);
  forget(windowId);
  sub->frame->hide();
  QTimer::singleShot(0, this, [sub] {});  // the last reference goes with the timer's functor
  return {};
}

}  // namespace platform
