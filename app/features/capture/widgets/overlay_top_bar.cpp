#include "app/features/capture/widgets/overlay_top_bar.h"

#include <QPainter>

#include "app/core/settings/general/settings_controller.h"
#include "app/features/capture/widgets/overlay_chrome_row.h"
#include "app/shared/widgets/theme_auth_backdrop.h"

namespace app {

OverlayTopBar::OverlayTopBar(SettingsController* settings, QWidget* parent)
    : OverlayGlass(new OverlayChromeRow, QMargins(12, 8, 12, 8), 8, kFill, kBorder, parent) {
  row_ = static_cast<OverlayChromeRow*>(child());
  auto* mark = new BrandMark(17, row_);
  mark->setGeometry(0, 0, 17, 18);
  if (settings) {
    apply(settings->state());
    connect(settings, &SettingsController::stateChanged, this, [this](const SettingsState& s) { apply(s); });
  } else {
    apply(SettingsState{});
  }
}

QStringList OverlayTopBar::hints(const SettingsState& state) {
  QStringList hints;
  const QString exit = readableShortcut(state, QStringLiteral("capture.cancel"));
  const QString finish = readableShortcut(state, QStringLiteral("capture.complete"));
  if (!exit.isEmpty()) hints << QStringLiteral("按 ") + exit + QStringLiteral(" 退出");
  if (!finish.isEmpty()) hints << QStringLiteral("按 ") + finish + QStringLiteral(" 完成");
  return hints;
}

void OverlayTopBar::apply(const SettingsState& state) {
  // The mark at size 17 (a child, so it finds the window's assets), a gap of 6, the name in bold.
  row_->set({}, 17, 6, QStringLiteral("Tolvane"), true, hints(state), true);
  adjustSize();
}

}  // namespace app
