#include "app/features/settings/key_caps.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/core/settings/general/shortcut_bindings.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kGap = 4;
constexpr double kCapHeight = 22;
constexpr double kCapPadding = 7;
constexpr double kMinCapWidth = 22;
constexpr double kRadius = 5;

QFont capFont() { return appFont(11, 600); }

double capWidth(const QString& text) {
  return std::max(kMinCapWidth, QFontMetricsF(capFont()).horizontalAdvance(text) + 2 * kCapPadding);
}

}  // namespace

KeyCaps::KeyCaps(QString hotkey, QWidget* parent) : QWidget(parent), hotkey_(std::move(hotkey)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeyCaps::setHotkey(const QString& hotkey) {
  if (hotkey == hotkey_) return;
  hotkey_ = hotkey;
  updateGeometry();
  update();
}

QStringList KeyCaps::capTexts() const {
  QStringList texts;
  for (const QString& piece : hotkey_.split(QLatin1Char('+')))
    texts.append(piece.isEmpty() ? QString() : ShortcutBindings::display(piece));
  return texts;
}

QList<QRectF> KeyCaps::capRects(int width) const {
  // Lines are filled greedily and each one is centred on its own.
  QList<QList<double>> lines{{}};
  double lineWidth = 0;
  for (const QString& text : capTexts()) {
    const double w = capWidth(text);
    if (!lines.last().isEmpty() && lineWidth + kGap + w > width) {
      lines.append(QList<double>());
      lineWidth = 0;
    }
    lineWidth += (lines.last().isEmpty() ? 0 : kGap) + w;
    lines.last().append(w);
  }
  QList<QRectF> rects;
  double y = 0;
  for (const QList<double>& line : lines) {
    double total = -kGap;
    for (double w : line) total += w + kGap;
    double x = (width - total) / 2;
    for (double w : line) {
      rects.append(QRectF(x, y, w, kCapHeight));
      x += w + kGap;
    }
    y += kCapHeight + kGap;
  }
  return rects;
}

QSize KeyCaps::sizeHint() const {
  double total = -kGap;
  for (const QString& text : capTexts()) total += capWidth(text) + kGap;
  return {int(std::ceil(std::max(total, 0.0))) + 2, int(kCapHeight) + 2};
}

QSize KeyCaps::minimumSizeHint() const { return {int(kMinCapWidth), int(kCapHeight) + 2}; }

int KeyCaps::heightForWidth(int width) const {
  const QList<QRectF> rects = capRects(width);
  return rects.isEmpty() ? int(kCapHeight) : int(std::ceil(rects.last().bottom())) + 2;
}

void KeyCaps::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const QList<QRectF> rects = capRects(width());
  const QStringList texts = capTexts();
  const double top = (height() - 2 - (rects.isEmpty() ? 0 : rects.last().bottom())) / 2;
  painter.setFont(capFont());
  for (int i = 0; i < rects.size(); ++i) {
    const QRectF cap = rects[i].translated(0, std::max(0.0, top)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shadow;
    shadow.addRoundedRect(cap.translated(0, 1), kRadius, kRadius);
    painter.fillPath(shadow, QColor(0, 0, 0, 20));
    QPainterPath path;
    path.addRoundedRect(cap, kRadius, kRadius);
    painter.fillPath(path, QColor::fromRgba(colors.bg.card));
    painter.setPen(QPen(QColor::fromRgba(colors.divider.normal), 1));
    painter.drawPath(path);
    painter.setPen(QColor::fromRgba(colors.text.primary));
    painter.drawText(cap, Qt::AlignCenter, texts[i]);
  }
}

}  // namespace app
