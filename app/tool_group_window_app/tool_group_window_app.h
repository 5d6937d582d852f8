#pragma once

#include <memory>
#include <utility>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "app/core/agent/visual/ai_agent_tool_services.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include <QPointer>

#include "app/core/color/color_picker_controller.h"
#include "app/core/history/history_save_message.h"
#include "app/features/color/color_palette_window_page.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "app/shared/tool_session/tool_sessions.h"
#include "platform/engine/app_module.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "common/lifetime.h"

namespace platform {
class Engine;
class MultiWindow;
}  // namespace platform

namespace app {

class ScreenCaptureService;
class AnnotationEditorToolSession;
struct AnnotationEditorPageDependencies;
class AiChatToolTab;
class CloudCredentialStore;
class SecureSecretStore;
class HistoryToolTab;
class TranslationGateway;
class OcrToolTab;
class TranslationToolTab;
class ToolGroupWindowPage;
struct ToolGroupWindowPageDependencies;

// The root of a tool-group window's engine: the link to the main window, the engine's tool
// sessions, appearance and theme, and the page as its only screen. It owns no long-lived service.
class ToolGroupWindowApp : public platform::AppInstance {
 public:
  ToolGroupWindowApp(platform::Engine& engine, ToolWindowGroupLaunchArgs launch);
  ~ToolGroupWindowApp() override;

  ToolGroupWindowPage* page() const { return page_; }
  ColorPickerController& palette() { return palette_; }
  // The palette tab's page while it is shown.
  ColorPaletteWindowPage* palettePage() const { return palettePage_; }
  ToolSessions& sessions() { return sessions_; }
  // The AI chat tab: its controller and stores, which outlive its page.
  AiChatToolTab& aiChat() { return *aiChat_; }
  // What the agent of this window's AI chat tab is given: visual OCR, the other tools, and the
  // hub that stops its waits when the user stops it.
  AiAgentWindowVisualOcr& visualOcr() { return visualOcr_; }
  AiAgentToolServices& agentTools() { return agentTools_; }
  // The services this window gives the tool set of its AI chat: every tool of the desktop's own
  // windows, over this window's calls and hubs.
  AiAgentToolSetServices agentToolSetServices();
  AiAgentVisualCancellationHub& agentCancellation() { return cancellation_; }
  // The engine's file dialog; the files picked to open are registered with the main window as the
  // user's choice before they are handed out.
  QCoro::Task<QStringList> chooseFiles(platform::FileDialogRequest request);

 private:
  // The editor tab: the engine's one controller and its page.
  void mountAnnotationEditor(ToolGroupWindowPageDependencies& d);
  // What every editor page of this window uses; `host` is the widget whose window pickers sit over.
  AnnotationEditorPageDependencies annotationPageLinks(AnnotationEditorToolSession& editor, QWidget* host);
  // One enveloped call to the main window; the reply's value, or a throw.
  QCoro::Task<common::Json> sendToMain(DesktopWindowKind kind, MessageName method, common::Json payload);
  // The silent desktop grab, on disk when it returns.
  QCoro::Task<QString> grabDesktop(AiAgentToolServices::TopologyReader readTopology);
  // The same with the caller's envelope (or request id).
  QCoro::Task<common::Json> callMain(QString method, common::Json envelope);
  QCoro::Task<common::Json> sendEnveloped(QString kind, MessageName method, QString requestId, common::Json payload);
  // The two as handed out to the tabs and the gateway, refused once the window is gone.
  EnvelopedCall mainWindowCall();
  MainWindowMessageSender envelopedSender();
  void mountOcr(struct ToolGroupWindowPageDependencies& d);
  void mountAiChat(ToolGroupWindowPageDependencies& d);
  void mountTranslation(ToolGroupWindowPageDependencies& d);
  void mountHistory(ToolGroupWindowPageDependencies& d);
  // The kind whose envelope the window's own calls carry: its active tab's.
  DesktopWindowKind activeTabKind() const;
  QWidget* createPalettePage(QWidget* parent);
  QCoro::Task<void> openPaletteRecord(common::Json moduleState);
  // `call` as handed out to what this window holds: once the window is gone (a longer-lived object
  // calls later, as the chat's last saves do), it fails with the "WINDOW_CLOSED" ChannelError before
  // it touches the window.
  template <class Call>
  auto whileOpen(Call call) const {
    return [call = std::move(call), alive = lifetime_.guard()](auto&&... args) {
      if (!alive.alive()) throw ChannelError::windowClosed();
      return call(std::forward<decltype(args)>(args)...);
    };
  }

  // Declared first, so that it goes after everything else: the calls that the members make while
  // they go (the chat's last saves) still reach the main window.
  common::Lifetime lifetime_;
  platform::Engine& engine_;
  platform::MultiWindow* windows_;
  ToolWindowGroupLaunchArgs launch_;
  ToolWindowMessageCodec codec_;
  AiAgentWindowVisualOcr::Invoke invokeMain_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  Prefs prefs_;
  ColorPickerController palette_;
  HistorySaveClient historySaves_;
  ToolSessions sessions_;
  QPointer<ColorPaletteWindowPage> palettePage_;
  AiAgentVisualOcrHub visualOcrHub_;
  AiAgentWindowVisualOcr visualOcr_;
  AiAgentVisualTranslationHub translationHub_;
  AiAgentVisualCaptureHub captureHub_;
  AiAgentVisualColorHub colorHub_;
  AiAgentVisualCancellationHub cancellation_;
  std::unique_ptr<ScreenCaptureService> screens_;  // made on the first grab
  AiAgentToolServices agentTools_;
  // The window's one translation gateway, for its translation tab and its agent; its cloud keys
  // come from this engine's secure store.
  std::unique_ptr<SecureSecretStore> translationSecrets_;
  std::unique_ptr<CloudCredentialStore> translationKeys_;
  std::unique_ptr<TranslationGateway> translationGateway_;
  std::unique_ptr<OcrToolTab> ocr_;
  std::unique_ptr<AiChatToolTab> aiChat_;
  AnnotationEditorToolSession* annotationEditor_ = nullptr;  // owned by sessions_
  std::unique_ptr<TranslationToolTab> translation_;
  std::unique_ptr<HistoryToolTab> history_;
  ImageOutputStore imageOutput_;
  ToolGroupWindowPage* page_ = nullptr;  // owned by the engine's view
};

}  // namespace app
