#pragma once

#include <QList>
#include <QRgb>

#include <qcoro/qcorotask.h>

#include "common/json.h"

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

  // Numbers (their integer value) in order; anything else is skipped.
  static QList<QRgb> normalize(const common::Json& items);
  static QList<QRgb> normalize(const QList<QRgb>& colors);
};

}  // namespace app
