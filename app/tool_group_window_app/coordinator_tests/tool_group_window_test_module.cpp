// App module that runs the real tool-group window for the coordinator's tests, with a thin wrap
// around the window's handler: it logs every enveloped call the window receives and answers a few
// test controls, then hands every call to the window itself. The main engine of a test runs the
// same module with an empty launch text and does nothing.
//
// Test controls, bare calls: "test.log" (the received envelopes), "test.launch" (the launch
// arguments as a map), "test.setBusy" {kind, busy} (the kind's tool is busy: its state stays),
// "test.visualOcr" {imagePath} (an agent's visual OCR from this window), "test.chooseFile" {path}
// (the window's file dialog, answered with `path`, as the OCR tab's image picker opens it),
// "test.newChats" {count} (new conversations in the chat tab, not saved yet; answers their ids),
// "test.keepAgentServices" {endsFile} (the agent's services of this window are kept beyond it, as
// a chat's tool set may outlive its window; once the window went, each is called and how it ended
// is written to `endsFile` as a map). The window's memory is overwritten when it ends, as a reused
// allocation would be, so that a call that reaches it afterwards crashes.
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/agent/tools/ai_agent_tool_result_codec.h"
#include "app/core/agent/tools/ai_agent_color_sample_tools.h"
#include "app/core/agent/tools/ai_agent_ocr_service.h"
#include "app/core/agent/tools/ai_agent_ocr_translation_tools.h"
#include "app/core/agent/tools/ai_agent_screenshot_tools.h"
#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "app/core/agent/tools/ai_agent_translation_service.h"
#include "app/core/agent/tools/ai_agent_visual_annotation_tools.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/agent/visual/ai_agent_visual_codec.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/plugins/preferences/preference_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

#include "app/tool_group_window_app/tool_group_window_app.h"
#include "common/testing/wiped_room.h"
#include "app/core/chat/session/ai_chat_controller.h"
#include "app/features/chat/ai_chat_tool_tab.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace {

using app::ToolWindowMessageCodec;
using common::Json;
using platform::MethodCall;
using platform::MethodReply;

// The agent's services of a window that went, and where to write how their calls ended.
struct KeptAgentServices {
  app::AiAgentToolSetServices services;
  QString endsFile;
};
std::optional<KeptAgentServices>& keptAgentServices() {
  static std::optional<KeptAgentServices> kept;
  return kept;
}

// One call of a kept service: the code of its failure, else "answered", under `name` in `ends`.
template <class T>
QCoro::Task<void> recordEnd(std::shared_ptr<Json> ends, std::string name, std::function<QCoro::Task<T>()> call) {
  std::string how = "answered";
  try {
    QCoro::Task<T> running = call();
    co_await std::move(running);
  } catch (const app::ChannelError& e) {
    how = e.code().toStdString();
  } catch (const std::exception& e) {
    how = e.what();
  }
  (*ends)[name] = how;
}

void callKeptAgentServices() {
  const KeptAgentServices kept = *std::exchange(keptAgentServices(), std::nullopt);
  const app::AiAgentToolSetServices s = kept.services;
  using Answer = app::AiAgentWindowAnswer;
  auto ends = std::make_shared<Json>(Json::object());
  recordEnd<app::HistoryQueryResult>(ends, "history", [s] { return s.history->query(app::HistoryQuery{}); });
  recordEnd<QString>(ends, "screenCapture", [s] { return s.screenCapture->capture(); });
  recordEnd<Answer>(ends, "interactiveCapture", [s] { return s.interactiveCapture->start(); });
  recordEnd<Answer>(ends, "visualColor", [s] { return s.visualColor->start(); });
  recordEnd<Answer>(ends, "ocr", [s] { return s.ocr->recognize("kept.png", "default", "kept-1"); });
  recordEnd<Answer>(ends, "visualOcr", [s] { return s.visualOcr->recognize("kept.png", "default", "kept-2"); });
  recordEnd<Answer>(ends, "translation", [s] { return s.translation->translate("你好", "zh-Hans", "en", {}, {}, "kept-3"); });
  recordEnd<Answer>(ends, "visualTranslation",
                    [s] { return s.visualTranslation->translate("你好", {}, "zh-Hans", "en", {}, {}, "kept-4"); });
  recordEnd<Answer>(ends, "visualAnnotation", [s] { return s.visualAnnotation->inspect(); });
  // Every call above ends at its first step; the file is written once they all have.
  QTimer::singleShot(0, qApp, [ends, file = kept.endsFile] {
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(ends->dump()));
  });
}

class LoggedGroupWindow : public platform::AppInstance {
 public:
  LoggedGroupWindow(platform::Engine& engine, app::ToolWindowGroupLaunchArgs args)
      : engine_(engine),
        launch_(common::parseJson(args.encode().toStdString()).value_or(Json())),
        app_(room_.make(engine, std::move(args))) {
    platform::MultiWindow* windows = engine.registrar().get<platform::MultiWindow>();
    // The window installs its handler in its first start-up stage, before its constructor returns.
    windowHandler_ = windows->methodHandler();
    windows->setMethodHandler([this](const MethodCall& call, MethodReply reply) { handle(call, std::move(reply)); });
  }
  // The members, the window's app among them, end after this body: the kept services are called
  // on a later turn, once the window has gone.
  ~LoggedGroupWindow() override {
    if (keptAgentServices()) QTimer::singleShot(0, qApp, [] { callKeptAgentServices(); });
  }

 private:
  void handle(const MethodCall& call, MethodReply reply) {
    const QString& m = call.method;
    if (m == QLatin1String("test.log")) return reply.success(log_);
    if (m == QLatin1String("test.launch")) return reply.success(launch_);
    if (m == QLatin1String("test.setBusy")) {
      const auto kind = app::desktopWindowKindFromName(QString::fromStdString(call.arguments.value("kind", std::string())));
      if (kind) app_.sessions().of(*kind).setBusy(call.arguments.value("busy", false));
      return reply.success();
    }
    if (m == QLatin1String("test.visualOcr")) {
      const QString path = QString::fromStdString(call.arguments.value("imagePath", std::string()));
      return runVisualOcr(path, std::move(reply));
    }
    if (m == QLatin1String("test.agentTool")) return runAgentTool(call.arguments, std::move(reply));
    if (m == QLatin1String("test.newChats")) {
      app::AiChatController& chat = app_.aiChat().controller();
      Json ids = Json::array();
      for (int i = 0; i < call.arguments.value("count", 0); ++i) {
        chat.newConversation();
        ids.push_back(chat.state().activeConversationId.toStdString());
      }
      return reply.success(ids);
    }
    if (m == QLatin1String("test.keepAgentServices")) {
      keptAgentServices() = KeptAgentServices{app_.agentToolSetServices(),
                                              QString::fromStdString(call.arguments.value("endsFile", std::string()))};
      return reply.success();
    }
    if (m == QLatin1String("test.chooseFile")) {
      const QString path = QString::fromStdString(call.arguments.value("path", std::string()));
      return chooseFile(path, std::move(reply));
    }
    try {
      const app::ToolWindowMessage message = ToolWindowMessageCodec::decode(m, call.arguments);
      log_.push_back({{"method", message.method.toStdString()},
                      {"kind", app::desktopWindowKindName(message.kind).toStdString()},
                      {"payload", message.payload}});
    } catch (const std::exception&) {
      // Not an envelope: the window answers it with the codec's error.
    }
    windowHandler_(call, std::move(reply));
  }

  // One call of the window's agent tools, as its chat's tool set offers them; replies the result's
  // record form.
  void runAgentTool(Json arguments, MethodReply reply) {
    if (!tools_) {
      // Sub-windows of the test host get no preference plug-in: the switches live in a private file.
      platform::PreferenceStore* store = &switches_;
      tools_ = app::buildAiAgentToolRegistry(app::AiAgentCapabilityPreferences(app::Prefs([store] { return store; })),
                                             app_.agentToolSetServices());
    }
    [](app::AiAgentToolRegistry& tools, Json args, MethodReply r) -> QCoro::Task<void> {
      app::AiAgentToolExecutionContext context;
      context.permissionMode = app::AiAgentPermissionMode::full;
      app::AiAgentToolCall call{"test", QString::fromStdString(args.value("name", std::string())), args.value("arguments", Json::object())};
      try {
        const app::AiAgentToolResult result = co_await tools.execute(std::move(call), std::move(context));
        r.success(app::encodeAiAgentToolResultRecord(result));
      } catch (const std::exception& e) {
        r.error(QStringLiteral("AGENT_TOOL_FAILED"), QString::fromUtf8(e.what()));
      }
    }(*tools_, std::move(arguments), std::move(reply));
  }

  // Replies with the result map, or with the failure's text as the error message.
  void runVisualOcr(QString path, MethodReply reply) {
    [](app::ToolGroupWindowApp& app, QString imagePath, MethodReply r) -> QCoro::Task<void> {
      std::optional<Json> result;
      QString failure;
      try {
        const app::AiAgentWindowAnswer answer = co_await app::visualOcrAnswer(
            app.visualOcr().recognize(imagePath, QStringLiteral("default"), QStringLiteral("agent-test")));
        result = answer.answer;
      } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
      }
      if (result) r.success(*result);
      else r.error(QStringLiteral("VISUAL_OCR_FAILED"), failure);
    }(app_, std::move(path), std::move(reply));
  }

  // Replies with the files the dialog handed out.
  void chooseFile(QString path, MethodReply reply) {
    // The test host gives sub-windows no standard plug-ins: the selector is added here if absent.
    platform::PluginRegistrar& registrar = engine_.registrar();
    auto* files = registrar.get<platform::FileSelector>();
    if (!files) files = registrar.add(std::make_unique<platform::FileSelector>(registrar.view()));
    files->setAnswererForTesting([path](const platform::FileDialogRequest&) { return QStringList{path}; });
    [](app::ToolGroupWindowApp& app, MethodReply r) -> QCoro::Task<void> {
      platform::FileDialogRequest request;
      request.kind = platform::FileDialogKind::OpenFile;
      const QStringList chosen = co_await app.chooseFiles(std::move(request));
      Json list = Json::array();
      for (const QString& file : chosen) list.push_back(file.toStdString());
      r.success(list);
    }(app_, std::move(reply));
  }

  platform::Engine& engine_;
  Json launch_;
  QTemporaryDir switchesFolder_;
  platform::PreferenceStore switches_{switchesFolder_.filePath("preferences.json")};
  common::testing::WipedRoom<app::ToolGroupWindowApp> room_{0xA5};
  app::ToolGroupWindowApp& app_;
  std::unique_ptr<app::AiAgentToolRegistry> tools_;  // made at the first tool call; goes before the window
  platform::MethodChannel::Handler windowHandler_;
  Json log_ = Json::array();
};

class IdleMainWindow : public platform::AppInstance {};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  if (args->launchText.isEmpty()) return new IdleMainWindow();
  auto launch = app::ToolWindowGroupLaunchArgs::tryParse(args->launchText);
  if (!launch || !engine->registrar().get<platform::MultiWindow>()) return nullptr;
  return new LoggedGroupWindow(*engine, std::move(*launch));
}
