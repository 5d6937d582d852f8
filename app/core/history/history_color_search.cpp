#include "app/core/history/history_color_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QRegularExpression>

namespace app {
namespace {

struct Lab {
  double l, a, b;
};

struct NamedColor {
  const char16_t* name;
  std::uint32_t argb;
  bool family;
};

constexpr std::array<NamedColor, 18> kNames{{
    {u"红", 0xFFE53935, true},   {u"橙", 0xFFF57C00, true},   {u"黄", 0xFFFDD835, true},
    {u"绿", 0xFF43A047, true},   {u"青", 0xFF00ACC1, true},   {u"蓝", 0xFF1E88E5, true},
    {u"紫", 0xFF8E24AA, true},   {u"粉", 0xFFEC407A, true},   {u"棕", 0xFF795548, false},
    {u"灰", 0xFF808080, false},  {u"黑", 0xFF111111, false},  {u"白", 0xFFF5F5F5, false},
    {u"浅蓝", 0xFF90CAF9, false}, {u"深蓝", 0xFF0D47A1, false}, {u"浅绿", 0xFFA5D6A7, false},
    {u"深绿", 0xFF1B5E20, false}, {u"浅粉", 0xFFF8BBD0, false}, {u"深红", 0xFFB71C1C, false},
}};

constexpr double kMinChroma = 0.045;
constexpr double kMaxHue = std::numbers::pi / 5;

double decode(std::uint32_t byte) {
  const double v = byte / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Lab oklab(std::uint32_t argb) {
  const double r = decode((argb >> 16) & 0xFF), g = decode((argb >> 8) & 0xFF), b = decode(argb & 0xFF);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double oklabDistance(std::uint32_t x, std::uint32_t y) {
  const Lab p = oklab(x), q = oklab(y);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

std::optional<double> familyDistance(std::uint32_t sample, std::uint32_t reference) {
  const Lab s = oklab(sample), r = oklab(reference);
  if (std::sqrt(s.a * s.a + s.b * s.b) < kMinChroma) return std::nullopt;
  double hue = std::fabs(std::atan2(s.b, s.a) - std::atan2(r.b, r.a));
  if (hue > std::numbers::pi) hue = 2 * std::numbers::pi - hue;
  if (hue > kMaxHue) return std::nullopt;
  return hue / std::numbers::pi * 0.3 + std::fabs(s.l - r.l) * 0.2;
}

}  // namespace

QString HistoryColorSearch::hexFor(std::uint32_t argb) {
  return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<HistoryColorSearch::Resolved> HistoryColorSearch::resolve(const QString& query) {
  static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString text = query.trimmed();
  text.remove(space);
  text.remove(QChar(0x3000));
  if (text.endsWith(QStringLiteral("色"))) text.chop(1);
  for (const auto& entry : kNames) {
    if (text == QString::fromUtf16(entry.name)) return Resolved{entry.argb, entry.family};
  }
  return std::nullopt;
}

std::optional<double> HistoryColorSearch::sampleDistance(std::uint32_t argb, const Resolved& resolved) {
  if (resolved.family) return familyDistance(argb, resolved.argb);
  return oklabDistance(argb, resolved.argb);
}

std::optional<double> HistoryColorSearch::distance(const HistoryRecord& record, const Resolved& resolved) {
  if (record.kind != HistoryRecordKind::color) return std::nullopt;
  std::optional<double> best;
  for (std::uint32_t argb : record.colorArgbValues()) {
    const auto d = sampleDistance(argb, resolved);
    if (d && (!best || *d < *best)) best = d;
  }
  return best;
}

std::vector<HistoryColorSearch::Match> HistoryColorSearch::matches(const HistoryRecord& record, const QString& query) {
  if (record.kind != HistoryRecordKind::color) return {};
  const auto resolved = resolve(query);
  QString hex = query.trimmed();
  if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
  hex = hex.toUpper();
  static const QRegularExpression sixHex(QStringLiteral("^[0-9A-F]{6}$"));
  const bool isHex = sixHex.match(hex).hasMatch();
  std::vector<Match> found;
  std::vector<std::uint32_t> seen;
  for (std::uint32_t argb : record.colorArgbValues()) {
    if (std::find(seen.begin(), seen.end(), argb) != seen.end()) continue;
    seen.push_back(argb);
    std::optional<double> d;
    if (!resolved) {
      if (isHex && hexFor(argb).mid(1) == hex) d = 0.0;
    } else {
      d = sampleDistance(argb, *resolved);
    }
    if (d && *d <= kMatchThreshold) found.push_back({argb, *d});
  }
  std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.distance < b.distance; });
  return found;
}

}  // namespace app
