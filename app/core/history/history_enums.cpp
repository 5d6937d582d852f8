#include "app/core/history/history_enums.h"

#include <array>
#include <string_view>

namespace app {
namespace {

template <class E, size_t N>
QString nameIn(const std::array<const char*, N>& names, E value) {
  return QString::fromLatin1(names[static_cast<size_t>(value)]);
}

template <class E, size_t N>
std::optional<E> valueIn(const std::array<const char*, N>& names, const QString& name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

constexpr std::array<const char*, 5> kKinds{"capture", "ocr", "translation", "annotation", "color"};
constexpr std::array<const char*, 3> kRoles{"original", "rendered", "thumbnail"};
constexpr std::array<const char*, 3> kModes{"smart", "keyword", "time"};
constexpr std::array<const char*, 7> kRanges{"all", "today", "week", "month", "threeMonths", "year", "threeYears"};
constexpr std::array<const char*, 5> kPhases{"idle", "waiting", "indexing", "failed", "cancelled"};
constexpr std::array<const char*, 4> kSemantic{"unavailable", "downloading", "ready", "failed"};

}  // namespace

QString nameOf(HistoryRecordKind value) { return nameIn(kKinds, value); }
QString nameOf(HistoryAssetRole value) { return nameIn(kRoles, value); }
QString nameOf(HistorySearchMode value) { return nameIn(kModes, value); }
QString nameOf(HistoryDateRange value) { return nameIn(kRanges, value); }
QString nameOf(HistoryIndexPhase value) { return nameIn(kPhases, value); }
QString nameOf(HistorySemanticStatus value) { return nameIn(kSemantic, value); }

QString historyKindLabel(HistoryRecordKind value) {
  switch (value) {
    case HistoryRecordKind::capture: return QStringLiteral("截图");
    case HistoryRecordKind::ocr: return QStringLiteral("OCR");
    case HistoryRecordKind::translation: return QStringLiteral("翻译");
    case HistoryRecordKind::annotation: return QStringLiteral("标注编辑");
    case HistoryRecordKind::color: return QStringLiteral("吸色");
  }
  return {};
}

QString textFormOf(HistoryRecordKind value) { return QStringLiteral("HistoryRecordKind.") + nameOf(value); }
QString textFormOf(HistoryAssetRole value) { return QStringLiteral("HistoryAssetRole.") + nameOf(value); }

std::optional<HistoryRecordKind> recordKindNamed(const QString& name) { return valueIn<HistoryRecordKind>(kKinds, name); }
std::optional<HistoryRecordKind> recordKindNamedUtf8(QByteArrayView name) {
  const std::string_view bytes(name.data(), static_cast<size_t>(name.size()));
  for (size_t i = 0; i < kKinds.size(); ++i) {
    if (bytes == kKinds[i]) return static_cast<HistoryRecordKind>(i);
  }
  // Other bytes may still decode to a name (a leading byte-order mark is dropped).
  return recordKindNamed(QString::fromUtf8(name));
}
std::optional<HistoryAssetRole> assetRoleNamed(const QString& name) { return valueIn<HistoryAssetRole>(kRoles, name); }
std::optional<HistorySearchMode> searchModeNamed(const QString& name) { return valueIn<HistorySearchMode>(kModes, name); }
std::optional<HistoryDateRange> dateRangeNamed(const QString& name) { return valueIn<HistoryDateRange>(kRanges, name); }
std::optional<HistoryIndexPhase> indexPhaseNamed(const QString& name) { return valueIn<HistoryIndexPhase>(kPhases, name); }

}  // namespace app
