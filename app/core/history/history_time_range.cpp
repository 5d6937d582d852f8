#include "app/core/history/history_time_range.h"

#include <QDateTime>
#include <QRegularExpression>

namespace app {
namespace {

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kWeek = 7 * kDay;

std::int64_t localMidnight(const QDate& date) { return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch(); }

QDate today(std::int64_t nowMillis) { return QDateTime::fromMSecsSinceEpoch(nowMillis).date(); }

std::optional<QDate> calendarDay(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<HistoryTimeRange> HistoryTimeRange::named(HistoryDateRange range, std::int64_t nowMillis) {
  const std::int64_t t = localMidnight(today(nowMillis));
  const std::int64_t end = t + kDay;
  switch (range) {
    case HistoryDateRange::all: return std::nullopt;
    case HistoryDateRange::today: return HistoryTimeRange{t, end};
    case HistoryDateRange::week: return HistoryTimeRange{t - 7 * kDay, end};
    case HistoryDateRange::month: return HistoryTimeRange{t - 30 * kDay, end};
    case HistoryDateRange::threeMonths: return HistoryTimeRange{t - 90 * kDay, end};
    case HistoryDateRange::year: return HistoryTimeRange{t - 365 * kDay, end};
    case HistoryDateRange::threeYears: return HistoryTimeRange{t - 1095 * kDay, end};
  }
  return std::nullopt;
}

HistoryTimeRange::Parsed HistoryTimeRange::parse(const QString& input, std::int64_t nowMillis) {
  const QString text = input.trimmed().toLower();
  if (text.isEmpty() || text == QStringLiteral("全部时间")) return {};
  const QDate day = today(nowMillis);
  const std::int64_t t = localMidnight(day);
  const std::int64_t monday = t - (day.dayOfWeek() - 1) * kDay;
  const QDate firstOfMonth(day.year(), day.month(), 1);
  const auto interval = [](std::int64_t start, std::int64_t end) {
    return Parsed{ParseOutcome::interval, HistoryTimeRange{start, end}};
  };
  if (text == QStringLiteral("今天")) return interval(t, t + kDay);
  if (text == QStringLiteral("昨天")) return interval(t - kDay, t);
  if (text == QStringLiteral("本周")) return interval(monday, monday + kWeek);
  if (text == QStringLiteral("上周")) return interval(monday - kWeek, monday);
  if (text == QStringLiteral("本月")) {
    return interval(localMidnight(firstOfMonth), localMidnight(firstOfMonth.addMonths(1)));
  }
  if (text == QStringLiteral("上月") || text == QStringLiteral("上个月")) {
    return interval(localMidnight(firstOfMonth.addMonths(-1)), localMidnight(firstOfMonth));
  }
  static const QRegularExpression twoDays(QStringLiteral("^(\\S+?)\\s*(?:至|到|~)\\s*(\\S+)$"));
  if (const auto m = twoDays.match(text); m.hasMatch()) {
    const auto first = calendarDay(m.captured(1));
    const auto second = calendarDay(m.captured(2));
    if (first && second && *second > *first) return interval(localMidnight(*first), localMidnight(second->addDays(1)));
    return Parsed{ParseOutcome::unreadable, {}};
  }
  if (const auto one = calendarDay(text)) return interval(localMidnight(*one), localMidnight(one->addDays(1)));
  return Parsed{ParseOutcome::unreadable, {}};
}

}  // namespace app
