#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "common/expected.h"
#include "platform/engine/engine_project.h"
#include "platform/engine/method_call.h"

class QWidget;

namespace platform {

class Engine;
class MultiWindow;
class SubWindowFrame;

// The process's side of the multi-window facility, owned by the host: gives every engine an id,
// creates sub-window engines from launch texts and owns them with their windows. The host makes
// one before any window exists and sets the window-created callback on it.
class MultiWindowHost : public QObject {
  Q_OBJECT
 public:
  // Runs for every sub-window engine, after its MultiWindow plug-in is added and before the app
  // starts, so the host can add its plug-ins and channels.
  using WindowCreatedCallback = std::function<void(Engine& engine)>;

  explicit MultiWindowHost(EngineProject project, QObject* parent = nullptr);
  ~MultiWindowHost() override;  // destroys the sub-windows it created

  void setWindowCreatedCallback(WindowCreatedCallback callback) { windowCreated_ = std::move(callback); }

  // Gives an engine the facility (for the main engine; sub-windows get it themselves).
  MultiWindow* attach(Engine& engine);

  // The new window's id, or "WINDOW_START_FAILED" when its app did not start.
  common::Expected<QString> createWindow(const QString& launchText, bool hiddenAtLaunch);
  MultiWindow* find(const QString& windowId) const { return windows_.value(windowId); }
  common::Expected<void> show(const QString& windowId);
  common::Expected<void> hide(const QString& windowId);
  common::Expected<void> close(const QString& windowId);
  // Sub-windows only. The id is gone at once; the engine and window go on the next loop turn, so
  // a window may destroy itself from inside its own handler.
  common::Expected<void> destroy(const QString& windowId);

 private:
  friend class MultiWindow;
  struct SubWindow;

  common::Expected<QWidget*> windowOf(const QString& windowId) const;
  void forget(const QString& windowId) { windows_.remove(windowId); }

  EngineProject project_;
  WindowCreatedCallback windowCreated_;
  QHash<QString, MultiWindow*> windows_;
  std::map<QString, std::shared_ptr<SubWindow>> subWindows_;
  quint64 nextId_ = 0;
};

}  // namespace platform
