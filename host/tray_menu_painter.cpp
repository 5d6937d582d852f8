#include "host/tray_menu_painter.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace host {
namespace {

QColor colour(QRgb rgb) { return QColor::fromRgb(rgb); }

QFont labelFont(const TrayMenuMetrics& m) {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Inter")});
  font.setPixelSize(std::max(1, m.labelFontHeight));
  font.setWeight(QFont::Normal);
  return font;
}

void drawLineIcon(QPainter& p, const TrayMenuMetrics& m, TrayIconKind kind, QPoint origin, QColor ink) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(ink, m.px, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  const auto pt = [&](int x, int y) { return origin + QPoint(m.scale(x), m.scale(y)); };
  const auto line = [&](int x1, int y1, int x2, int y2) { p.drawLine(pt(x1, y1), pt(x2, y2)); };
  const auto poly = [&](std::initializer_list<QPoint> points) { p.drawPolyline(QPolygon(QList<QPoint>(points))); };
  const auto box = [&](int l, int t, int r, int b) { return QRect(pt(l, t), pt(r, b) - QPoint(1, 1)); };
  switch (kind) {
    case TrayIconKind::Capture:
      poly({pt(2, 6), pt(2, 2), pt(6, 2)});
      poly({pt(10, 2), pt(14, 2), pt(14, 6)});
      poly({pt(2, 10), pt(2, 14), pt(6, 14)});
      poly({pt(10, 14), pt(14, 14), pt(14, 10)});
      break;
    case TrayIconKind::Tools:
      p.drawRect(box(2, 2, 14, 14));
      line(7, 2, 7, 14);
      p.drawRect(box(9, 4, 12, 7));
      line(9, 10, 12, 10);
      break;
    case TrayIconKind::Bubble:
      p.drawEllipse(box(9, 2, 15, 8));
      p.drawEllipse(box(2, 7, 7, 12));
      p.drawEllipse(box(8, 10, 12, 14));
      break;
    case TrayIconKind::History:
      p.drawEllipse(box(2, 2, 15, 15));
      line(8, 8, 8, 5);
      line(8, 8, 11, 11);
      poly({pt(2, 5), pt(0, 7), pt(2, 9)});
      break;
    case TrayIconKind::Settings:
      p.drawEllipse(box(5, 5, 11, 11));
      line(8, 1, 8, 4);
      line(12, 4, 14, 2);
      line(12, 8, 15, 8);
      line(12, 12, 14, 14);
      line(8, 12, 8, 15);
      line(4, 12, 2, 14);
      line(4, 8, 1, 8);
      line(4, 4, 2, 2);
      break;
    case TrayIconKind::StartAtLogin:
      line(8, 14, 8, 2);
      line(8, 2, 4, 6);
      line(8, 2, 12, 6);
      line(3, 14, 13, 14);
      break;
    case TrayIconKind::HideTray:
      p.drawArc(box(1, 4, 15, 14), 180 * 16, 180 * 16);
      p.drawEllipse(box(6, 6, 10, 10));
      line(1, 1, 15, 15);
      break;
    case TrayIconKind::Exit:
      p.drawRect(box(2, 2, 9, 15));
      line(6, 8, 15, 8);
      line(12, 5, 15, 8);
      line(12, 11, 15, 8);
      break;
  }
  p.restore();
}

void drawSwitch(QPainter& p, const TrayMenuLook& look, const QRect& row, bool on) {
  const TrayMenuMetrics& m = look.metrics;
  const int right = row.left() + row.width() - m.scale(10);
  const QRect track(right - m.switchWidth, row.top() + (m.rowHeight - m.switchHeight) / 2, m.switchWidth,
                    m.switchHeight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(on ? look.theme.switchOn : look.theme.switchOff));
  p.drawRoundedRect(QRectF(track), track.height() / 2.0, track.height() / 2.0);
  const int knob = m.scale(12);
  const int inset = m.scale(3);
  const int knobLeft = on ? track.left() + track.width() - inset - knob : track.left() + inset;
  p.setBrush(colour(look.theme.knob));
  p.drawEllipse(QRect(knobLeft, track.top() + (track.height() - knob) / 2, knob, knob));
  p.restore();
}

void drawBorder(QPainter& p, const TrayMenuLook& look, QSize size) {
  const TrayMenuMetrics& m = look.metrics;
  const qreal u = m.px + ((m.px % 2) ? 0.5 : 0.0);
  const qreal side = 2.0 * (m.cornerRadius - u);
  const QRectF area(u, u, size.width() - 2 * u, size.height() - 2 * u);
  QPainterPath path;
  path.arcMoveTo(QRectF(area.left(), area.top(), side, side), 180);
  path.arcTo(QRectF(area.left(), area.top(), side, side), 180, -90);
  path.arcTo(QRectF(area.right() - side, area.top(), side, side), 90, -90);
  path.arcTo(QRectF(area.right() - side, area.bottom() - side, side, side), 0, -90);
  path.arcTo(QRectF(area.left(), area.bottom() - side, side, side), 270, -90);
  path.closeSubpath();
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(colour(look.theme.background), 3.0 * m.dpi / 96.0));
  p.drawPath(path);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(colour(trayBorderColour(look.theme.background)), m.px));
  p.drawPath(path);
  p.restore();
}

}  // namespace

char32_t trayIconGlyph(TrayIconKind kind) {
  static constexpr char32_t kGlyphs[] = {0xF684, 0xEEA7, 0xEF03, 0xF7EF, 0xF36E, 0xF00B8, 0xF4A0, 0xF199};
  return kGlyphs[static_cast<int>(kind)];
}

void drawTrayMenuItem(QPainter& p, const TrayMenuLook& look, const TrayMenuItem& item, const QRect& row,
                      bool hovered) {
  const TrayMenuMetrics& m = look.metrics;
  p.fillRect(row, colour(look.theme.background));
  if (hovered) {
    const QRect hover = row.adjusted(m.hoverInsetX, m.hoverInsetY, -m.hoverInsetX, -m.hoverInsetY);
    QLinearGradient gradient(hover.left(), 0, hover.left() + hover.width(), 0);
    gradient.setColorAt(0, colour(look.theme.selectionStart));
    gradient.setColorAt(1, colour(look.theme.selectionEnd));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(hover), m.hoverRadius, m.hoverRadius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(clip, gradient);
    p.restore();
  }
  const QColor ink = colour(hovered ? look.theme.selectedForeground : look.theme.foreground);
  const QRect icon(row.left() + m.hoverInsetX + m.scale(8), row.top() + (m.rowHeight - m.iconBox) / 2, m.iconBox,
                   m.iconBox);
  if (look.iconFont) {
    const char32_t glyph = trayIconGlyph(item.icon);
    p.setFont(*look.iconFont);
    p.setPen(ink);
    p.drawText(icon, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  } else {
    drawLineIcon(p, m, item.icon, icon.topLeft(), ink);
  }
  const bool isSwitch = isTraySwitchCommand(item.commandId);
  const int labelLeft = icon.left() + icon.width() + m.scale(10);
  int labelRight = row.left() + row.width() - (isSwitch ? m.scale(52) : m.scale(10));
  if (item.commandId == kTrayCommandCapture && !look.captureHotkey.isEmpty()) {
    // The hotkey at the row's end, quieter than the label unless the row is hovered.
    QColor hint = ink;
    if (!hovered) hint.setAlphaF(0.6);
    const QFont font = labelFont(m);
    const int right = row.left() + row.width() - m.hoverInsetX - m.scale(8);
    const int width = std::min(QFontMetrics(font).horizontalAdvance(look.captureHotkey), m.scale(90));
    const QRect hotkey(right - width, row.top(), width, row.height());
    p.save();
    p.setClipRect(hotkey);
    p.setFont(font);
    p.setPen(hint);
    p.drawText(hotkey, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, look.captureHotkey);
    p.restore();
    labelRight = std::min(labelRight, hotkey.left() - m.scale(8));
  }
  const QRect label(labelLeft, row.top(), std::max(0, labelRight - labelLeft), row.height());
  p.save();
  p.setClipRect(label);
  p.setFont(labelFont(m));
  p.setPen(ink);
  p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.label);
  p.restore();
  if (isSwitch) {
    drawSwitch(p, look, row,
               item.commandId == kTrayCommandStartup ? look.startupChecked : look.bubbleChecked);
  }
}

void applyRoundedCornerAlpha(QImage& image, int radius) {
  const int width = image.width();
  const int height = image.height();
  const auto alphaAt = [&](int x, int y) -> int {
    const bool inCornerX = x < radius || x >= width - radius;
    const bool inCornerY = y < radius || y >= height - radius;
    if (!inCornerX || !inCornerY) {
      return 255;
    }
    int inside = 0;
    static constexpr double kOffsets[] = {0.125, 0.375, 0.625, 0.875};
    for (const double oy : kOffsets) {
      for (const double ox : kOffsets) {
        const double sx = x + ox;
        const double sy = y + oy;
        const double dx = radius - std::min(sx, width - sx);
        const double dy = radius - std::min(sy, height - sy);
        if (dx * dx + dy * dy <= static_cast<double>(radius) * radius) {
          ++inside;
        }
      }
    }
    return (inside * 255 + 8) >> 4;
  };
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int alpha = alphaAt(x, y);
      const QRgb c = line[x];
      const auto pre = [alpha](int v) { return (v * alpha + 127) / 255; };
      line[x] = qRgba(pre(qRed(c)), pre(qGreen(c)), pre(qBlue(c)), alpha);
    }
  }
}

QImage paintTrayPopup(const TrayMenuLook& look, const TrayPopupState& state) {
  const TrayMenuMetrics& m = look.metrics;
  QImage image(m.popupWidth, m.popupHeight(), QImage::Format_ARGB32);
  if (image.isNull()) {
    return image;
  }
  image.fill(colour(look.theme.background));
  {
    QPainter p(&image);
    for (int i = 0; i < kTrayMenuRowCount; ++i) {
      const QRect row(m.rowSideMargin, m.listMargin + i * m.rowHeight, m.popupWidth - 2 * m.rowSideMargin,
                      m.rowHeight);
      drawTrayMenuItem(p, look, state.items()[static_cast<size_t>(i)], row, i == state.hover());
    }
    drawBorder(p, look, image.size());
  }
  applyRoundedCornerAlpha(image, m.cornerRadius);
  // The pixels are premultiplied now; say so, so that Qt composes them as they are.
  return image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? image : QImage();
}

}  // namespace host
