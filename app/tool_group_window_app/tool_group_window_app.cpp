#include "app/tool_group_window_app/tool_group_window_app.h"

#include <QApplication>

#include "app/core/account/session/feedback_messages.h"
#include "app/core/agent/visual/ai_agent_visual_codec.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/chat/session/ai_visual_task_stop.h"
#include "app/features/chat/ai_chat_tool_tab.h"
#include "app/features/ocr/ocr_gateway.h"
#include "app/features/ocr/ocr_tool_tab.h"
#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/translation/translation_gateway.h"
#include "app/features/translation/translation_tool_tab.h"
#include "app/features/annotation/annotation_editor_tool_session.h"
#include "app/features/annotation/annotation_reply_image_editor.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/features/capture/sticky_image_chooser.h"
#include <qcoro/qcorofuture.h>

#include "app/core/color/color_palette_session_messages.h"
#include "app/features/color/color_palette_window_page.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/failure_report_actions.h"
#include "app/shared/widgets/view_environment.h"
#include "app/tool_group_window_app/history_tool_tab.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "platform/engine/engine.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/screen_info/screen_info.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

namespace {

// The palette kept in its window's controller, so that it moves with its tab.
class ColorPaletteToolSession : public ToolSession {
 public:
  explicit ColorPaletteToolSession(ColorPickerController& palette) : palette_(palette) {}
  ToolSessionSnapshot exportSession() const override { return {encodePaletteSession(palette_.state())}; }
  void restoreSession(const ToolSessionSnapshot& snapshot) override {
    palette_.restore(decodePaletteSession(snapshot.moduleState, palette_.state()));
  }

 private:
  ColorPickerController& palette_;
};

// A reply image of the chat edited in a private annotation editor of this window.
class AnnotationReplyImageEditing : public AiReplyImageEditing {
 public:
  AnnotationReplyImageEditing(const ToolInput& image, AnnotationEditorPageDependencies shared)
      : editor_(image, std::move(shared)) {}
  QWidget* createEditor(QWidget* parent) override { return editor_.createPage(parent); }
  QCoro::Task<ToolInput> exportEdited() override { return editor_.exportEdited(); }

 private:
  AnnotationReplyImageEditor editor_;
};

// The agent's tool result passes the main window's reply map on whole.
QCoro::Task<Json> agentTranslationAnswer(QCoro::Task<TranslationReply> translating) {
  const TranslationReply reply = co_await std::move(translating);
  co_return reply.wireMap;
}

}  // namespace

ToolGroupWindowApp::ToolGroupWindowApp(platform::Engine& engine, ToolWindowGroupLaunchArgs launch)
    : engine_(engine),
      windows_(engine.registrar().get<platform::MultiWindow>()),
      launch_(std::move(launch)),
      invokeMain_(whileOpen([this](DesktopWindowKind kind, MessageName method, Json payload) {
        return sendToMain(kind, method, std::move(payload));
      })),
      prefs_(Prefs::forRegistrar(engine.registrar())),
      palette_(engine.registrar().get<platform::PreferenceStore>()),
      historySaves_(whileOpen([this](QString, MessageName method, QString, Json payload) {
        return sendToMain(DesktopWindowKind::history, method, std::move(payload));
      })),
      visualOcr_(visualOcrHub_, invokeMain_),
      agentTools_(invokeMain_, {translationHub_, captureHub_, colorHub_},
                  whileOpen([this](AiAgentToolServices::TopologyReader read) { return grabDesktop(std::move(read)); })),
      imageOutput_(prefs_, UserPictureFolders{platform::PathProvider().picturesDirectory(),
                                              platform::PathProvider().documentsDirectory()}) {
  cancellation_.setHook([this] { return agentTools_.requestTaskCancel(visualOcr_.activeRequestId()); });
  if (auto* secrets = engine_.registrar().get<platform::SecureStorage>()) {
    translationSecrets_ = std::make_unique<SecureSecretStore>(*secrets);
    translationKeys_ = std::make_unique<CloudCredentialStore>(*translationSecrets_);
  }
  translationGateway_ = std::make_unique<TranslationGateway>(mainWindowCall(), translationKeys_.get());
  sessions_.install(DesktopWindowKind::colorPalette, std::make_unique<ColorPaletteToolSession>(palette_));
  platform::EngineView* view = engine_.view();
  auto* screens = engine_.registrar().get<platform::ScreenInfo>();

  ToolGroupWindowPageDependencies d;
  d.windows = windows_;
  d.windowManager = engine_.registrar().get<platform::WindowManager>();
  d.displays = [screens] { return screens ? screens->displays() : QList<platform::Display>{}; };
  d.primaryDisplay = [screens] { return screens ? screens->primaryDisplay() : platform::ScreenInfo().primaryDisplay(); };
  d.invokeMain = invokeMain_;
  d.visualOcr = &visualOcrHub_;
  d.visualTranslation = &translationHub_;
  d.visualCapture = &captureHub_;
  d.visualColor = &colorHub_;
  QPointer<platform::EngineView> viewGuard(view);
  d.afterNextFrame = [viewGuard](std::function<void()> done) {
    if (!viewGuard) return;
    viewGuard->addNextFrameCallback(std::move(done));
    viewGuard->forceRedraw();
  };
  d.appearance = &appearance_;
  d.theme = &theme_;
  d.sessions = &sessions_;
  mountOcr(d);
  mountAiChat(d);
  mountTranslation(d);
  mountAnnotationEditor(d);
  mountHistory(d);
  d.palette = &palette_;
  d.tabPages[DesktopWindowKind::colorPalette] = [this](const ToolTabRef&, QWidget* parent) { return createPalettePage(parent); };
  d.openPaletteRecord = [this](Json moduleState) { return openPaletteRecord(std::move(moduleState)); };

  // The themed shell first, in its place in the view, and the page built inside it: every widget
  // is made with its theme, opacity and style sheet in force, instead of the whole tree being
  // styled, told of its theme and moved into the view again once built.
  auto* feedback = new AppFeedbackHost(nullptr, AppFeedbackPlacement::toolWindow);
  auto* shell = new SecondaryThemeBuilder(launch_.payload, theme_, feedback);
  ViewEnvironment* environment = shell->environment();
  const auto applyOpacity = [environment](const ToolWindowAppearance& appearance) {
    if (environment) environment->setToolWindowOpacity(appearance.effectiveOpacity());
  };
  applyOpacity(appearance_.value());
  QObject::connect(&appearance_, &ToolWindowAppearanceController::changed, shell, applyOpacity);
  if (view) {
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setContent(shell);
    // Failure reports go out through the main window, which holds the service client and token.
    installFeedbackSubmit(view->window(), account::feedbackThroughMainWindow(whileOpen([this](MessageName method, Json payload) {
      return sendToMain(launch_.group.activeTab().kind, method, std::move(payload));
    })));
  }
  page_ = new ToolGroupWindowPage(launch_, std::move(d), feedback);
  feedback->setChild(page_);
  page_->initializeWindowLifecycle();
}

void ToolGroupWindowApp::mountAnnotationEditor(ToolGroupWindowPageDependencies& d) {
  auto owned = std::make_unique<AnnotationEditorToolSession>(
      &prefs_, &imageOutput_, QCoreApplication::applicationDirPath() + QStringLiteral("/data"), invokeMain_);
  AnnotationEditorToolSession* editor = owned.get();
  annotationEditor_ = editor;
  sessions_.install(DesktopWindowKind::annotationEditor, std::move(owned));
  d.tabPages[DesktopWindowKind::annotationEditor] = [this, editor](const ToolTabRef& tab, QWidget* parent) {
    AnnotationEditorPageDependencies p = annotationPageLinks(*editor, parent);
    p.controller = &editor->controller();
    p.exporter = &editor->exporter();
    p.colorSamples = &editor->colorSamples();
    p.tabId = tab.id;
    auto* page = new AnnotationEditorWindowPage(std::move(p), parent);
    return page;
  };
}

AnnotationEditorPageDependencies ToolGroupWindowApp::annotationPageLinks(AnnotationEditorToolSession& editor, QWidget* host) {
  platform::PluginRegistrar& registrar = engine_.registrar();
  platform::WindowManager* window = registrar.get<platform::WindowManager>();
  AnnotationEditorPageDependencies p;
  p.prefs = editor.prefs();
  p.stickyImages = &editor.stickyImages();
  p.clipboard = registrar.get<platform::Clipboard>();
  p.chooseFiles = whileOpen([this](platform::FileDialogRequest request) { return chooseFiles(std::move(request)); });
  p.windowManager = window;
  p.invokeMain = editor.invokeMain();
  p.historySave = editor.historySave();
  QPointer<QWidget> hostGuard(host);
  p.chooseStickyImage = [registrar = &registrar, window, hostGuard]() {
    return chooseStickyImage(registrar->get<platform::FileSelector>(), hostGuard ? hostGuard->window() : nullptr, window,
                             platform::PathProvider().applicationSupportDirectory());
  };
  return p;
}

QCoro::Task<Json> ToolGroupWindowApp::sendToMain(DesktopWindowKind kind, MessageName method, Json payload) {
  ToolWindowMessage message = codec_.message(kind, method, std::move(payload));
  const QString mainWindow = launch_.mainWindowId;
  const QString name = message.method;
  platform::MethodResult result = co_await windows_->call(mainWindow, name, ToolWindowMessageCodec::encode(std::move(message)));
  co_return replyValue(std::move(result), mainWindow, name);
}

QCoro::Task<QStringList> ToolGroupWindowApp::chooseFiles(platform::FileDialogRequest request) {
  return chooseInputFiles(engine_.registrar().get<platform::FileSelector>(), std::move(request), invokeMain_);
}

QCoro::Task<QString> ToolGroupWindowApp::grabDesktop(AiAgentToolServices::TopologyReader readTopology) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  if (!screens_) screens_ = std::make_unique<ScreenCaptureService>();
  const QString path = co_await screens_->captureFullScreen(std::move(readTopology));
  if (!alive.alive()) throw ChannelError::windowClosed();
  co_await screens_->desktopFileWritten(path);
  if (!alive.alive()) throw ChannelError::windowClosed();
  // The agent's later rounds send this picture again by its path, after newer grabs.
  screens_->keepDesktopFile(path);
  co_return path;
}

QCoro::Task<Json> ToolGroupWindowApp::callMain(QString method, Json envelope) {
  const QString mainWindow = launch_.mainWindowId;
  platform::MethodResult result = co_await windows_->call(mainWindow, method, std::move(envelope));
  co_return replyValue(std::move(result), mainWindow, method);
}

QCoro::Task<Json> ToolGroupWindowApp::sendEnveloped(QString kind, MessageName method, QString requestId, Json payload) {
  ToolWindowMessage message;
  message.requestId = std::move(requestId);
  message.kind = desktopWindowKindFromName(kind).value_or(DesktopWindowKind::ocr);
  message.method = method.toQString();
  message.payload = std::move(payload);
  QString name = message.method;
  Json envelope = ToolWindowMessageCodec::encode(std::move(message));
  Json reply = co_await callMain(std::move(name), std::move(envelope));
  co_return reply;
}

EnvelopedCall ToolGroupWindowApp::mainWindowCall() {
  return whileOpen([this](QString method, Json envelope) { return callMain(std::move(method), std::move(envelope)); });
}

MainWindowMessageSender ToolGroupWindowApp::envelopedSender() {
  return whileOpen([this](QString kind, MessageName method, QString requestId, Json payload) {
    return sendEnveloped(std::move(kind), method, std::move(requestId), std::move(payload));
  });
}

void ToolGroupWindowApp::mountOcr(ToolGroupWindowPageDependencies& d) {
  if (!windows_) return;
  OcrToolTab::Links links;
  links.callMain = mainWindowCall();
  links.send = envelopedSender();
  platform::PluginRegistrar* registrar = &engine_.registrar();
  links.preferences = [registrar] { return registrar->get<platform::PreferenceStore>(); };
  links.visualOcr = &visualOcrHub_;
  links.chooseFiles = whileOpen([this](platform::FileDialogRequest request) { return chooseFiles(std::move(request)); });
  links.secrets = registrar->get<platform::SecureStorage>();
  links.dialogHost = [this]() -> QWidget* { return page_; };
  ocr_ = std::make_unique<OcrToolTab>(std::move(links));
  sessions_.install(DesktopWindowKind::ocr, ocr_->makeSession());
  d.tabPages[DesktopWindowKind::ocr] = [tab = ocr_.get()](const ToolTabRef&, QWidget* parent) {
    return tab->makePage(parent);
  };
  d.ocrStatusChanged = [tab = ocr_.get()](const OcrStatusChange& change) {
    tab->applyStatusChanged(ocrStatusUpdateOf(change));
  };
}

void ToolGroupWindowApp::mountAiChat(ToolGroupWindowPageDependencies& d) {
  AiChatToolTab::Links links;
  links.invokeMain = invokeMain_;
  platform::PluginRegistrar* registrar = &engine_.registrar();
  links.preferences = [registrar] { return registrar->get<platform::PreferenceStore>(); };
  links.secrets = registrar->get<platform::SecureStorage>();
  links.captureHub = &captureHub_;
  links.chooseFiles = whileOpen([this](platform::FileDialogRequest request) { return chooseFiles(std::move(request)); });
  if (windows_) links.callMain = mainWindowCall();
  links.historyPresenter =
      whileOpen([this](AiHistoryColor color) { return agentTools_.presentHistoryColor(QRgb(quint32(color.argb))); });
  links.agentTools = agentToolSetServices();
  links.cancelVisualTasks = visualTaskCanceller({cancellation_, captureHub_, visualOcrHub_, translationHub_, colorHub_});
  links.replyImageEditor = [this](const ToolInput& image) -> std::unique_ptr<AiReplyImageEditing> {
    if (!annotationEditor_) return nullptr;
    return std::make_unique<AnnotationReplyImageEditing>(image, annotationPageLinks(*annotationEditor_, page_));
  };
  aiChat_ = std::make_unique<AiChatToolTab>(std::move(links));
  sessions_.install(DesktopWindowKind::aiChat, aiChat_->makeSession());
  d.tabPages[DesktopWindowKind::aiChat] = [tab = aiChat_.get()](const ToolTabRef&, QWidget* parent) {
    return tab->makePage(parent);
  };
}

void ToolGroupWindowApp::mountTranslation(ToolGroupWindowPageDependencies& d) {
  if (!windows_) return;
  TranslationToolTab::Links links;
  links.gateway = translationGateway_.get();
  links.send = envelopedSender();
  platform::PluginRegistrar* registrar = &engine_.registrar();
  links.preferences = [registrar] { return registrar->get<platform::PreferenceStore>(); };
  links.visualTranslation = &translationHub_;
  links.chooseFiles = whileOpen([this](platform::FileDialogRequest request) { return chooseFiles(std::move(request)); });
  links.credentials = translationKeys_.get();
  links.ocr = ocr_ ? &ocr_->controller() : nullptr;
  translation_ = std::make_unique<TranslationToolTab>(std::move(links));
  sessions_.install(DesktopWindowKind::translation, translation_->makeSession());
  d.tabPages[DesktopWindowKind::translation] = [tab = translation_.get()](const ToolTabRef&, QWidget* parent) {
    return tab->makePage(parent);
  };
  d.translationStatusChanged = [tab = translation_.get()](const TranslationStatusChange& change) {
    tab->applyStatusChanged(translationStatusUpdateOf(change));
  };
}

void ToolGroupWindowApp::mountHistory(ToolGroupWindowPageDependencies& d) {
  HistoryToolTab::Links links;
  links.send = whileOpen([this](QString, MessageName method, QString, Json payload) {
    return sendToMain(activeTabKind(), method, std::move(payload));
  });
  links.waitForFrame = [this] { return page_->waitForRenderedFrame(); };
  history_ = std::make_unique<HistoryToolTab>(std::move(links));
  sessions_.install(DesktopWindowKind::history, history_->makeSession());
  d.tabPages[DesktopWindowKind::history] = [tab = history_.get()](const ToolTabRef& ref, QWidget* parent) {
    return tab->makePage(ref, parent);
  };
}

// The page's tabs are built while it is made, before it is known here.
DesktopWindowKind ToolGroupWindowApp::activeTabKind() const {
  return (page_ ? page_->group() : launch_.group).activeTab().kind;
}

// Every function here reaches this window's parts, which the chat's tool set may outlive.
AiAgentToolSetServices ToolGroupWindowApp::agentToolSetServices() {
  AiAgentToolSetServices services;
  services.ocr = std::make_shared<AiAgentOcrServiceAdapter>([call = mainWindowCall()](QString path, QString pipeline, QString id) {
    return requestOcrRecognition(call, std::move(path), std::move(pipeline), std::move(id));
  });
  services.translation = std::make_shared<AiAgentTranslationServiceAdapter>(
      whileOpen([gateway = translationGateway_.get()](QString text, QString source, QString target, std::optional<QString> model,
                                                      std::optional<QString> profile, QString id) {
        return agentTranslationAnswer(gateway->translateForAgent(std::move(model), std::move(profile), std::move(source),
                                                                 std::move(target), std::move(text), std::move(id)));
      }));
  services.visualOcr = std::make_shared<AiAgentVisualOcrServiceAdapter>(whileOpen([this](QString path, QString pipeline, QString id) {
    return visualOcrAnswer(visualOcr_.recognize(std::move(path), std::move(pipeline), std::move(id)));
  }));
  services.visualTranslation = std::make_shared<AiAgentVisualTranslationServiceAdapter>(
      whileOpen([this](QString text, std::optional<QString> image, QString source, QString target, std::optional<QString> model,
                       std::optional<QString> profile, QString id) {
        return agentTools_.translateVisually({std::move(text), std::move(image), std::move(source), std::move(target),
                                              std::move(model), std::move(profile), std::move(id)});
      }));
  services.visualColor = std::make_shared<AiAgentVisualColorServiceAdapter>(
      whileOpen([this] { return visualAnswer(agentTools_.startColorPick()); }), whileOpen([this] { return agentTools_.waitColorPick(); }));
  services.screenCapture =
      std::make_shared<AiAgentScreenCaptureServiceAdapter>(whileOpen([this] { return agentTools_.captureScreen(); }));
  services.interactiveCapture = std::make_shared<AiAgentInteractiveCaptureServiceAdapter>(
      whileOpen([this] { return visualAnswer(agentTools_.startInteractiveCapture()); }),
      whileOpen([this] { return visualAnswer(agentTools_.waitInteractiveCapture()); }));
  AiAgentToolServices* tools = &agentTools_;
  AiAgentAnnotationMessages* editor = &agentTools_.annotationEditor();
  services.visualAnnotation = std::make_shared<AiAgentVisualAnnotationServiceAdapter>(AiAgentVisualAnnotationServiceAdapter::Functions{
      whileOpen([editor](QString path) { return editor->openInAnnotationEditor(std::move(path)); }),
      whileOpen([editor] { return editor->inspectAnnotation(); }),
      whileOpen([editor](QString record) { return editor->openAnnotationHistory(std::move(record)); }),
      whileOpen([editor](Json arguments) { return editor->addAnnotationMark(std::move(arguments)); }),
      whileOpen([editor](Json arguments) { return editor->setAnnotationSequence(std::move(arguments)); }),
      whileOpen([editor](Json arguments) { return editor->updateAnnotationText(std::move(arguments)); }),
      whileOpen([editor](QString path) { return editor->saveAnnotationHistory(std::move(path)); }),
      whileOpen([editor](QString tool) { return editor->selectAnnotationTool(std::move(tool)); }),
      whileOpen([editor](QString color) { return editor->setAnnotationColor(std::move(color)); }),
      whileOpen([editor](std::optional<QString> path, bool overwrite) { return editor->exportAnnotation(std::move(path), overwrite); })});
  services.history = std::make_shared<AiAgentHistoryServiceAdapter>(
      whileOpen([tools](HistoryQuery query) { return tools->queryHistory(std::move(query)); }));
  return services;
}

QWidget* ToolGroupWindowApp::createPalettePage(QWidget* parent) {
  ColorPaletteWindowPageDependencies d;
  d.palette = &palette_;
  d.prefs = &prefs_;
  d.clipboard = engine_.registrar().get<platform::Clipboard>();
  d.tellMain = [line = MessageLine(invokeMain_, DesktopWindowKind::colorPalette)](ColorPaletteNotice notice) {
    return sendColorPaletteNotice(line, notice);
  };
  d.saveHistory = [this](PaletteHistorySaveRequest request) {
    return historySaves_.save(paletteHistorySaveRequest(request));
  };
  platform::FileSelector* files = engine_.registrar().get<platform::FileSelector>();
  d.chooseExportPath = [files](QString suggestedName) -> QCoro::Task<std::optional<QString>> {
    if (!files) co_return std::nullopt;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::SaveFile;
    request.title = QStringLiteral("保存颜色");
    request.suggestedName = suggestedName;
    request.filters = {{QStringLiteral("JSON"), {QStringLiteral("json")}}, {QStringLiteral("CSV"), {QStringLiteral("csv")}},
                       {QStringLiteral("CSS"), {QStringLiteral("css")}}};
    const QStringList chosen = co_await files->select(request);
    if (chosen.isEmpty()) co_return std::nullopt;
    co_return chosen.front();
  };
  auto* page = new ColorPaletteWindowPage(std::move(d), parent);
  palettePage_ = page;
  return page;
}

QCoro::Task<void> ToolGroupWindowApp::openPaletteRecord(Json moduleState) {
  ColorPickerState record = decodePaletteSession(moduleState, palette_.state());
  if (palettePage_) {
    co_await palettePage_->openRecord(std::move(record));
    co_return;
  }
  palette_.restore(std::move(record));
}

ToolGroupWindowApp::~ToolGroupWindowApp() {
  // The view goes after this instance; the page must not outlive the services it uses.
  if (platform::EngineView* view = engine_.view()) view->setContent(nullptr);
}

}  // namespace app
