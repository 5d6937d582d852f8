#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

class Prefs;

// Recently picked custom colours of the selection frame: newest first, at most 12, no repeats
// and none of the default annotation colours.
class CaptureSelectionColorHistoryStore {
 public:
  static constexpr int kMaxColors = 12;
  static const QList<QRgb>& defaultPaletteColors();

  static QCoro::Task<QList<QRgb>> load(Prefs& prefs);
  static QCoro::Task<bool> save(Prefs& prefs, QList<QRgb> colors);  // the write's outcome
  static QList<QRgb> add(const QList<QRgb>& colors, QRgb color);

  // The stored text: its numbers (their integer value) in order; anything else is skipped, and
  // text that is no JSON array gives none.
  static QList<QRgb> decode(const QString& text);
  static QList<QRgb> normalize(const QList<QRgb>& colors);
};

}  // namespace app
