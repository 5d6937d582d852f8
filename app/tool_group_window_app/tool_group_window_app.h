#pragma once

#include <memory>

#include <QPointer>

#include "app/core/color/color_picker_controller.h"
#include "app/core/history/history_save_client.h"
#include "app/core/storage/prefs.h"
#include "app/core/theme/theme_payloads.h"
#include "app/features/color/color_palette_window_page.h"
#include "app/core/tool_windows/ai_agent_visual_ocr.h"
#include "app/core/tool_windows/tool_window_appearance.h"
#include "app/core/tool_windows/tool_window_group_launch_args.h"
#include "app/core/tool_windows/tool_window_message.h"
#include "app/tool_group_window_page/tool_sessions.h"
#include "platform/engine/app_module.h"

namespace platform {
class Engine;
class MultiWindow;
}  // namespace platform

namespace app {

class ToolGroupWindowPage;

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
  // The visual OCR an agent of this window runs.
  AiAgentVisualOcrService& visualOcr() { return visualOcr_; }

 private:
  // One enveloped call to the main window; the reply's value, or a throw.
  QCoro::Task<common::Json> sendToMain(DesktopWindowKind kind, QString method, common::Json payload);
  QWidget* createPalettePage(QWidget* parent);
  QCoro::Task<void> openPaletteRecord(common::Json moduleState);

  platform::Engine& engine_;
  platform::MultiWindow* windows_;
  ToolWindowGroupLaunchArgs launch_;
  ToolWindowMessageCodec codec_;
  AiAgentVisualOcrService::Invoke invokeMain_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  Prefs prefs_;
  ColorPickerController palette_;
  HistorySaveClient historySaves_;
  ToolSessions sessions_;
  QPointer<ColorPaletteWindowPage> palettePage_;
  AiAgentVisualOcrHub visualOcrHub_;
  AiAgentVisualOcrService visualOcr_;
  ToolGroupWindowPage* page_ = nullptr;  // owned by the engine's view
};

}  // namespace app
