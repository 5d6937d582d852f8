#include "app/core/translation/text/text_language_statistics.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QList>
#include <QStringList>

#include "app/core/translation/text/layered_language_identifier.h"
#include "app/core/translation/text/translation_languages.h"

namespace app {

namespace {

using Ranges = std::initializer_list<std::pair<char32_t, char32_t>>;

bool within(char32_t c, Ranges ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

bool isHan(char32_t c) { return within(c, {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}}); }

bool isKana(char32_t c) {
  return within(c, {{0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9D}});
}

bool isLatin(char32_t c) { return within(c, {{0x41, 0x5A}, {0x61, 0x7A}, {0xC0, 0x24F}, {0x1E00, 0x1EFF}}); }

std::optional<QString> codeOf(char32_t c, bool hasKana, const QString& latinCode) {
  if (isHan(c)) return hasKana ? QStringLiteral("ja") : QStringLiteral("zh-Hans");
  if (isKana(c)) return QStringLiteral("ja");
  if (within(c, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7FF}}))
    return QStringLiteral("ko");
  if (within(c, {{0x0620, 0x065F}, {0x066E, 0x06D3}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}))
    return QStringLiteral("ar");
  if (within(c, {{0x0E01, 0x0E3A}})) return QStringLiteral("th");
  if (within(c, {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}})) return QStringLiteral("hi");
  if (within(c, {{0x0980, 0x09FF}})) return QStringLiteral("bn");
  if (within(c, {{0x0400, 0x052F}})) return QStringLiteral("ru");
  if (isLatin(c)) return latinCode;
  return std::nullopt;
}

// The four codes outside the product languages take their own labels; the rest the product's.
QString labelFor(const QString& code) {
  if (code == QLatin1String("zh-Hans")) return QStringLiteral("中文");
  if (code == QLatin1String("ja")) return QStringLiteral("日语");
  if (code == QLatin1String("ko")) return QStringLiteral("韩语");
  if (code == QLatin1String("th")) return QStringLiteral("泰语");
  return TranslationLanguages::labelFor(code);
}

QString latinCodeFor(const std::optional<QString>& preferred) {
  return preferred && TranslationLanguages::isLatinScript(*preferred) ? *preferred : QStringLiteral("en");
}

}  // namespace

TextLanguageStatistics TextLanguageStatistics::analyze(const QString& text, const std::optional<QString>& preferredLanguageCode) {
  const QList<uint> codePoints = text.toUcs4();
  const bool hasKana = std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return isKana(c); });
  const QString latinCode = latinCodeFor(preferredLanguageCode);
  TextLanguageStatistics statistics;
  for (const uint c : codePoints) {
    const std::optional<QString> code = codeOf(c, hasKana, latinCode);
    if (!code) continue;
    auto& counts = statistics.counts_;
    auto found = std::find_if(counts.begin(), counts.end(), [&](const TextLanguageCount& n) { return n.code == *code; });
    if (found == counts.end()) counts.push_back({*code, labelFor(*code), 1});
    else ++found->count;
    ++statistics.total_;
  }
  return statistics;
}

std::vector<TextLanguageRun> TextLanguageStatistics::runs(const QString& text, const LanguageIdentifier* identifier) {
  std::vector<TextLanguageRun> runs;
  if (text.isEmpty()) return runs;
  const QList<uint> codePoints = text.toUcs4();
  const bool hasKana = std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return isKana(c); });
  const QString latin = QStringLiteral("en");
  std::optional<QString> current;
  QString buffer;
  for (const uint c : codePoints) {
    const std::optional<QString> code = codeOf(c, hasKana, latin);
    if (code && (!current || *code != *current)) {
      if (!buffer.isEmpty()) runs.push_back({current, std::exchange(buffer, QString())});
      current = code;
    }
    buffer += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
  }
  if (!buffer.isEmpty()) runs.push_back({current, buffer});
  // A Latin run is whichever Latin-script language the identifier vouches for, so that a French
  // passage is not taken for English; an unsure answer keeps "en".
  if (identifier) {
    for (TextLanguageRun& run : runs) {
      if (run.code != latin) continue;
      const LanguageDetectionResult detected = identifier->detectSync(run.text);
      if (detected.reliable && detected.language && TranslationLanguages::isLatinScript(*detected.language))
        run.code = detected.language;
    }
  }
  return runs;
}

QString TextLanguageStatistics::format() const {
  if (total_ == 0) return {};
  const QString total = QStringLiteral("共计：%1 字").arg(total_);
  if (counts_.size() < 2) return total;
  QStringList parts;
  for (const TextLanguageCount& n : counts_) parts << n.label + QStringLiteral("：") + QString::number(n.count);
  parts << total;
  return parts.join(QStringLiteral(" · "));
}

}  // namespace app
