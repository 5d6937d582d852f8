#include "app/features/capture/widgets/overlay_chrome_row.h"

#include <QPainter>

#include "app/core/settings/general/settings_state.h"
#include "app/core/settings/general/shortcut_bindings.h"

namespace app {
namespace {

constexpr double kFontPx = 12;
constexpr double kRowHeight = 18;
const QColor kLead(0xF4, 0xF6, 0xFA);
const QColor kMuted(0xF4, 0xF6, 0xFA, 0xA8);
const QColor kDivider(0xFF, 0xFF, 0xFF, 0x30);

QFont rowFont(bool bold) {
  QFont font;
  font.setPixelSize(int(kFontPx));
  font.setBold(bold);
  return font;
}

}  // namespace

QString readableShortcut(const SettingsState& state, const QString& actionId) {
  return ShortcutBindings::display(state.shortcutFor(actionId));
}

OverlayChromeRow::OverlayChromeRow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverlayChromeRow::set(Icon icon, double iconSize, double iconGap, QString lead, bool leadBold, QStringList hints,
                           bool dividerBeforeFirst, double dividerGap) {
  dividerGap_ = dividerGap;
  icon_ = std::move(icon);
  iconSize_ = iconSize;
  iconGap_ = iconGap;
  lead_ = std::move(lead);
  leadBold_ = leadBold;
  hints_ = std::move(hints);
  dividerBeforeFirst_ = dividerBeforeFirst;
  updateGeometry();
  update();
}

QSize OverlayChromeRow::sizeHint() const {
  double width = iconSize_ + iconGap_ + QFontMetricsF(rowFont(leadBold_)).horizontalAdvance(lead_);
  const QFontMetricsF muted(rowFont(false));
  for (int i = 0; i < hints_.size(); ++i) {
    if (i > 0 || dividerBeforeFirst_) width += 2 * dividerGap_ + 1;
    else width += 4;
    width += muted.horizontalAdvance(hints_[i]);
  }
  return QSize(int(std::ceil(width)) + 1, int(std::max(kRowHeight, iconSize_)));
}

void OverlayChromeRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double mid = height() / 2.0;
  double x = 0;
  if (icon_) icon_(p, QRectF(0, mid - iconSize_ / 2, iconSize_, iconSize_));
  x += iconSize_ + iconGap_;
  p.setFont(rowFont(leadBold_));
  p.setPen(kLead);
  const double leadWidth = QFontMetricsF(p.font()).horizontalAdvance(lead_);
  p.drawText(QRectF(x, 0, leadWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, lead_);
  x += leadWidth;
  p.setFont(rowFont(false));
  const QFontMetricsF muted(p.font());
  for (int i = 0; i < hints_.size(); ++i) {
    if (i > 0 || dividerBeforeFirst_) {
      x += dividerGap_;
      p.fillRect(QRectF(x, mid - 6, 1, 12), kDivider);
      x += 1 + dividerGap_;
    } else {
      x += 4;
    }
    const double w = muted.horizontalAdvance(hints_[i]);
    p.setPen(kMuted);
    p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, hints_[i]);
    x += w;
  }
}

}  // namespace app
