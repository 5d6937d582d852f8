#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

namespace app {

// Every value travels by its bare name; text forms for diagnostics are "<Enum>.<value>".
enum class HistoryRecordKind { capture, ocr, translation, annotation, color };
enum class HistoryAssetRole { original, rendered, thumbnail };
enum class HistorySearchMode { smart, keyword, time };
enum class HistoryDateRange { all, today, week, month, threeMonths, year, threeYears };
enum class HistoryIndexPhase { idle, waiting, indexing, failed, cancelled };
enum class HistorySemanticStatus { unavailable, downloading, ready, failed };

QString nameOf(HistoryRecordKind value);
QString nameOf(HistoryAssetRole value);
QString nameOf(HistorySearchMode value);
QString nameOf(HistoryDateRange value);
QString nameOf(HistoryIndexPhase value);
QString nameOf(HistorySemanticStatus value);

// The kind as the user reads it: "截图", "OCR", "翻译", "标注编辑", "吸色".
QString historyKindLabel(HistoryRecordKind value);

// "HistoryRecordKind.capture" and so on.
QString textFormOf(HistoryRecordKind value);
QString textFormOf(HistoryAssetRole value);

std::optional<HistoryRecordKind> recordKindNamed(const QString& name);
// The same for a name stored as UTF-8, without decoding the common case.
std::optional<HistoryRecordKind> recordKindNamedUtf8(QByteArrayView name);
std::optional<HistoryAssetRole> assetRoleNamed(const QString& name);
std::optional<HistorySearchMode> searchModeNamed(const QString& name);
std::optional<HistoryDateRange> dateRangeNamed(const QString& name);
std::optional<HistoryIndexPhase> indexPhaseNamed(const QString& name);

}  // namespace app
