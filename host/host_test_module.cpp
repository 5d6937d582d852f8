// App module for the host's whole-program tests. It plays a script of lifecycle calls read from
// $HOST_TEST_SCRIPT and writes every reply and every event the host sends to $HOST_TEST_OUT,
// one JSON object per line. A step may name another host channel ("channel") and may go on
// without waiting for its reply ("async").
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>

#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/engine/method_channel.h"

namespace {

using common::Json;
using platform::MethodResult;

// Monotonic, shared by every process of the machine: benchmarks compare it across processes.
std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Json describe(const MethodResult& result) {
  if (result.isSuccess()) return {{"kind", "success"}, {"value", result.value()}};
  if (result.isError())
    return {{"kind", "error"}, {"code", result.error().code.toStdString()},
            {"message", result.error().message.toStdString()}};
  return {{"kind", "notImplemented"}};
}

class ScriptApp : public platform::AppInstance {
 public:
  explicit ScriptApp(platform::Engine& engine) : engine_(engine), channel_(engine.appMessenger(), "app.window/lifecycle") {
    engine.view()->setContent(new QWidget);
    out_.open(qgetenv("HOST_TEST_OUT").toStdString(), std::ios::app);
    channel_.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      write({{"event", call.method.toStdString()}, {"argument", call.arguments}, {"t", nowMicros()}});
      reply.success();
    });
    QFile script(QString::fromLocal8Bit(qgetenv("HOST_TEST_SCRIPT")));
    if (script.open(QIODevice::ReadOnly)) {
      const auto steps = common::parseJson(script.readAll().toStdString());
      if (steps && steps->is_array()) {
        for (const Json& step : *steps) steps_.push_back(step);
      }
    }
    QTimer::singleShot(0, [this] { next(); });
  }

 private:
  void write(const Json& line) {
    out_ << common::writeJson(line) << '\n';
    out_.flush();
  }
  void next() {
    if (steps_.empty()) return;
    const Json step = steps_.front();
    steps_.pop_front();
    if (step.contains("wait")) {
      QTimer::singleShot(step["wait"].get<int>(), [this] { next(); });
      return;
    }
    if (step.contains("close")) {
      write({{"closing", true}});
      engine_.view()->window()->close();
      return;
    }
    if (step.contains("geometry")) {
      const QWidget* window = engine_.view()->window();
      // As the host reads it: a frameless window's frame is its geometry (Qt may answer 1 x 1 for
      // the frame of a window that was just mapped).
      const QRect frame =
          window->windowFlags().testFlag(Qt::FramelessWindowHint) ? window->geometry() : window->frameGeometry();
      const QRect client = window->geometry();
      write({{"geometry", step["geometry"]},
             {"frame", {frame.x(), frame.y(), frame.width(), frame.height()}},
             {"client", {client.x(), client.y(), client.width(), client.height()}},
             {"visible", window->isVisible()},
             {"topmost", window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)}});
      QTimer::singleShot(0, [this] { next(); });
      return;
    }
    if (step.contains("show")) {
      engine_.view()->window()->show();
      QTimer::singleShot(step["show"].get<int>(), [this] { next(); });
      return;
    }
    if (step.contains("pinView")) {
      // A view that cannot follow the window: the capture surface never fills.
      engine_.view()->setFixedSize(step["pinView"][0].get<int>(), step["pinView"][1].get<int>());
      QTimer::singleShot(0, [this] { next(); });
      return;
    }
    if (step.contains("spawn")) {
      qint64 child = 0;
      QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("5")}, QString(), &child);
      write({{"spawned", child}, {"host", QCoreApplication::applicationPid()},
             {"jobName", qgetenv("QUORVEL_CPU_GUARD_JOB_NAME").toStdString()}});
      QTimer::singleShot(0, [this] { next(); });
      return;
    }
    const std::string method = step["method"].get<std::string>();
    const bool async = step.value("async", false);
    const std::int64_t sent = nowMicros();
    channel(step.value("channel", "")).invokeMethod(
        QString::fromStdString(method), step.value("arguments", Json()),
        [this, method, sent, async](const MethodResult& result) {
          Json line = describe(result);
          line["method"] = method;
          line["sent"] = sent;
          line["t"] = nowMicros();
          write(line);
          if (!async) next();
        });
    if (async) next();
  }

  platform::MethodChannel& channel(const std::string& name) {
    if (name.empty()) return channel_;
    auto& other = otherChannels_[name];
    if (!other) other = std::make_unique<platform::MethodChannel>(engine_.appMessenger(), QString::fromStdString(name));
    return *other;
  }

  platform::Engine& engine_;
  platform::MethodChannel channel_;
  std::map<std::string, std::unique_ptr<platform::MethodChannel>> otherChannels_;
  std::ofstream out_;
  std::deque<Json> steps_;
};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  if (args->subWindow) return nullptr;
  return new ScriptApp(*engine);
}
