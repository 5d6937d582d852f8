#pragma once

#include <QFont>
#include <QObject>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace app {

// A font and text that a window shows when it first opens.
struct FontSample {
  QFont font;
  QString text;
};

// Runs `draw` on a throw-away picture of `size` (logical pixels) at `ratio`: what it draws warms the
// font engines and glyph caches at the screen's scale.
void drawOffScreen(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw);

// Draws `sample` into a small picture (text up to about 1200 pixels wide). A font's first use looks it up in fontconfig, opens its
// file, loads its fallbacks for the script of the text and rasterises the glyphs, a millisecond
// or more; the font engines and their glyph caches are the process's, so every window drawing the
// same font and text after this finds them ready.
void drawFontSample(const FontSample& sample);

// Runs `pieces` in order, each in a turn of its own `gap` after the one before, the first `delay`
// from now, while `owner` lives: work of a few milliseconds each, for the idle time of a program.
// A piece that answers true runs again in the next turn.
void runInIdlePieces(QObject* owner, std::vector<std::function<bool()>> pieces, std::chrono::milliseconds delay,
                     std::chrono::milliseconds gap);

}  // namespace app
