#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <unordered_map>

#include "common/expected.h"
#include "platform/engine/method_channel.h"

class QWidget;

namespace platform {

class Engine;
class MultiWindowHost;
class PluginRegistrar;

// One engine's handle on the multi-window facility: its own window id, the one handler that
// answers method calls addressed to that id, calls to other windows, and the window operations.
// Arguments and replies are copied through the standard codec, never shared between engines.
// Error codes of the facility: "WINDOW_NOT_FOUND" (no window has the id), "WINDOW_NO_REPLY" (the
// window went away or dropped the call unanswered), "WINDOW_NOT_OWNED" (destroying a window the
// facility did not create, such as the main window), "WINDOW_CLOSED" (the calling window closed
// before its call was answered: what its awaited calls end with, on a later loop turn).
class MultiWindow : public QObject {
  Q_OBJECT
 public:
  // The result is the callback's own: a reply of megabytes is moved on, not copied.
  using ResultCallback = std::function<void(MethodResult result)>;

  MultiWindow(PluginRegistrar& registrar, MultiWindowHost& host, QString windowId);
  ~MultiWindow() override;

  const QString& windowId() const { return windowId_; }
  Engine& engine() const { return *engine_; }
  // This engine's top-level window.
  QWidget* window() const;

  // Answers calls on this window; without one, callers get "not implemented". A handler that
  // throws answers with an error, as on a method channel.
  void setMethodHandler(MethodChannel::Handler handler) { handler_ = std::move(handler); }
  const MethodChannel::Handler& methodHandler() const { return handler_; }

  // Calls `method` on window `targetId` (may be this window). The reply always arrives later
  // through the event loop; it never times out. `onReply` goes uncalled with this window.
  void invokeMethod(const QString& targetId, const QString& method, const common::Json& arguments = nullptr,
                    ResultCallback onReply = {});
  // The same for coroutines: co_await windows.call(id, ...) gives the MethodResult. The arguments
  // are kept until the call is sent, moved in (not copied) when given so.
  MethodResultAwaiter call(const QString& targetId, const QString& method, common::Json arguments = nullptr) {
    return MethodResultAwaiter(
        [this, targetId, method, arguments = std::move(arguments)](ResultCallback done) {
          invokeMethod(targetId, method, arguments, std::move(done));
        },
        MethodResult::error(QStringLiteral("WINDOW_CLOSED"),
                            QStringLiteral("window %1 closed before window %2 answered %3").arg(windowId_, targetId, method)));
  }

  // A new engine in a window of its own, started with `launchText`. Returns the new id, or an error:
  // "WINDOW_START_FAILED" when its app did not start, "WINDOW_NOT_FOUND" when the facility is gone.
  common::Expected<QString> createWindow(const QString& launchText, bool hiddenAtLaunch = true);
  // Each returns an error (code and message as in the class comment) when it cannot act.
  common::Expected<void> show(const QString& targetId);
  common::Expected<void> hide(const QString& targetId);
  common::Expected<void> close(const QString& targetId);
  common::Expected<void> destroy(const QString& targetId);

 private:
  friend class MultiWindowHost;
  void receive(const QByteArray& call, BinaryReply reply);
  // Hands a reply to its call's callback, if this window still waits for it.
  void answer(quint64 call, MethodResult result);

  Engine* engine_;
  QPointer<MultiWindowHost> host_;
  QString windowId_;
  MethodChannel::Handler handler_;
  // The callbacks of the calls not yet answered, by call number. Held here, not by the replies in
  // flight, so that they all go with this window, whoever still holds a reply.
  std::unordered_map<quint64, ResultCallback> pending_;
  quint64 nextCall_ = 0;
};

}  // namespace platform
