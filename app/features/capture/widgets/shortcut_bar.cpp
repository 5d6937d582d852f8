#include "app/features/capture/widgets/shortcut_bar.h"

#include <QPainter>

#include "app/core/settings/general/settings_controller.h"
#include "app/features/capture/widgets/overlay_chrome_row.h"

namespace app {
namespace {

void paintHelpIcon(QPainter& p, const QRectF& box) {
  p.save();
  p.setPen(QPen(QColor(0xF4, 0xF6, 0xFA, 0xC8), 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box.adjusted(1, 1, -1, -1));
  QFont font;
  font.setPixelSize(int(box.height() * 0.7));
  font.setBold(true);
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
  p.restore();
}

}  // namespace

ShortcutBar::ShortcutBar(SettingsController* settings, QWidget* parent)
    : OverlayGlass(new OverlayChromeRow, QMargins(12, 8, 12, 8), 8, kFill, kBorder, parent) {
  row_ = static_cast<OverlayChromeRow*>(child());
  if (settings) {
    apply(settings->state());
    connect(settings, &SettingsController::stateChanged, this, [this](const SettingsState& s) { apply(s); });
  } else {
    apply(SettingsState{});
  }
}

QStringList ShortcutBar::hints(const SettingsState& state) {
  QStringList hints;
  const QString move = readableShortcut(state, QStringLiteral("capture.moveSelection"));
  if (!move.isEmpty()) hints << move + QStringLiteral("（按住）移动选区");
  hints << QStringLiteral("方向键 微调选区");
  const QString finish = readableShortcut(state, QStringLiteral("capture.complete"));
  if (!finish.isEmpty()) hints << finish + QStringLiteral(" 完成并复制");
  QStringList tools;
  const QString translate = readableShortcut(state, QStringLiteral("capture.translate"));
  const QString ai = readableShortcut(state, QStringLiteral("capture.ai"));
  if (!translate.isEmpty()) tools << translate + QStringLiteral(" 翻译");
  if (!ai.isEmpty()) tools << ai + QStringLiteral(" AI");
  if (!tools.isEmpty()) hints << tools.join(QStringLiteral(" · "));
  return hints;
}

void ShortcutBar::apply(const SettingsState& state) {
  // The caption is the lead; its hints follow after dividers, the first without one.
  row_->set(paintHelpIcon, 14, 5, QStringLiteral("快捷提示："), false, hints(state), false);
  adjustSize();
}

}  // namespace app
