#include "app/core/capture/capture_selection_color_history_store.h"

#include <cmath>

#include "app/core/foundation/storage/prefs.h"
#include "common/json.h"

namespace app {
namespace {

const QString kKey = QStringLiteral("settings.captureSelectionColorHistory");

void collect(QList<QRgb>& out, QRgb color) {
  if (out.size() >= CaptureSelectionColorHistoryStore::kMaxColors) return;
  if (CaptureSelectionColorHistoryStore::defaultPaletteColors().contains(color) || out.contains(color)) return;
  out.append(color);
}

}  // namespace

const QList<QRgb>& CaptureSelectionColorHistoryStore::defaultPaletteColors() {
  static const QList<QRgb> colors = {0xFF60A5FA, 0xFF79C69A, 0xFFFF806D, 0xFFF59E0B, 0xFFFFFFFF, 0xFF8B5CF6,
                                     0xFFEC4899, 0xFF14B8A6, 0xFF06B6D4, 0xFFEF4444, 0xFF64748B, 0xFF111827};
  return colors;
}

QList<QRgb> CaptureSelectionColorHistoryStore::decode(const QString& text) {
  QList<QRgb> out;
  const auto items = common::parseJson(text.toStdString());
  if (!items || !items->is_array()) return out;
  for (const common::Json& item : *items) {
    if (item.is_number_integer()) {
      collect(out, static_cast<QRgb>(item.get<std::int64_t>() & 0xFFFFFFFF));
    } else if (item.is_number_float() && std::fabs(item.get<double>()) < 9.0e18) {
      collect(out, static_cast<QRgb>(static_cast<std::int64_t>(item.get<double>()) & 0xFFFFFFFF));
    }
  }
  return out;
}

QList<QRgb> CaptureSelectionColorHistoryStore::normalize(const QList<QRgb>& colors) {
  QList<QRgb> out;
  for (QRgb c : colors) collect(out, c);
  return out;
}

QCoro::Task<QList<QRgb>> CaptureSelectionColorHistoryStore::load(Prefs& prefs) {
  const auto text = co_await prefs.getString(kKey);
  if (!text || text->isEmpty()) co_return QList<QRgb>{};
  co_return decode(*text);
}

QCoro::Task<bool> CaptureSelectionColorHistoryStore::save(Prefs& prefs, QList<QRgb> colors) {
  common::Json array = common::Json::array();
  for (QRgb c : normalize(colors)) array.push_back(static_cast<std::int64_t>(c));
  co_return co_await prefs.setString(kKey, QString::fromStdString(common::writeJson(array)));
}

QList<QRgb> CaptureSelectionColorHistoryStore::add(const QList<QRgb>& colors, QRgb color) {
  if (defaultPaletteColors().contains(color)) return normalize(colors);
  QList<QRgb> next{color};
  for (QRgb c : colors) {
    if (c != color) next.append(c);
  }
  return normalize(next);
}

}  // namespace app
