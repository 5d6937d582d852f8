#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/features/color/color_palette_notice_messages.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"

namespace platform {
class PreferenceStore;
}

namespace app {

class ColorPaletteWindowLifecycle;
class ColorPaletteWindowPage;
class ToolWindowActionBar;

struct StandaloneColorPaletteWindowDependencies {
  ColorPaletteWindowLifecycle* lifecycle = nullptr;  // this engine's side of the palette channel
  platform::PreferenceStore* prefs = nullptr;
  // One notice of the palette's kind to the main window.
  std::function<QCoro::Task<void>(ColorPaletteNotice notice)> tellMain;
};

// The colour palette built outside a group: its page in a top-level window of its own, which the
// host pins, shows without taking the focus and hides through the palette channel.
class StandaloneColorPaletteWindow : public QWidget, public ToolWindowHostScope, private ToolWindowActions {
  Q_OBJECT
 public:
  static inline const QString kTabId = QStringLiteral("colorPalette");
  static inline const QString kXKey = QStringLiteral("colorPicker.paletteX");
  static inline const QString kYKey = QStringLiteral("colorPicker.paletteY");
  static inline const QString kWidthKey = QStringLiteral("colorPicker.paletteWidth");
  static inline const QString kHeightKey = QStringLiteral("colorPicker.paletteHeight");
  static inline const QString kDisplayKey = QStringLiteral("colorPicker.paletteDisplayId");

  // Takes the page.
  StandaloneColorPaletteWindow(StandaloneColorPaletteWindowDependencies dependencies, ColorPaletteWindowPage* page,
                               QWidget* parent = nullptr);
  ~StandaloneColorPaletteWindow() override;

  // Registers the palette with its pin ("colorPicker.palettePinned"), places the window where it
  // was last closed and shows it. A failure is logged and leaves the phase failed.
  QCoro::Task<void> start();
  // The palette's own close: the main window is told first, then the place is kept and the host
  // hides the window. Only the host's refusal reaches the caller; nothing is undone by it.
  QCoro::Task<void> closePalette();

  ToolWindowActions& actions() override { return *this; }
  ToolWindowPhase phase() const override { return phase_; }
  bool pinned() const override { return pinned_; }
  ColorPaletteWindowPage* page() const { return page_; }
  ToolWindowActionBar* actionBar() const { return bar_; }

 private:
  QCoro::Task<void> openTransfer(ToolTransfer transfer) override;
  QCoro::Task<void> capture() override;
  QCoro::Task<void> hide() override;
  QCoro::Task<void> togglePin() override;

  QCoro::Task<void> tellMain(ColorPaletteNotice notice);
  void restoreGeometry();
  void saveGeometry();
  void refreshBar();

  StandaloneColorPaletteWindowDependencies d_;
  ToolWindowActionRegistry registry_;
  ColorPaletteWindowPage* page_;
  ToolWindowActionBar* bar_;
  bool pinned_ = true;
  bool closing_ = false;
  ToolWindowPhase phase_ = ToolWindowPhase::initializing;
};

}  // namespace app
