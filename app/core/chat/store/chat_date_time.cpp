#include "app/core/chat/store/chat_date_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace app {
namespace {

qint64 floorDiv(qint64 value, qint64 divisor) {
  const qint64 q = value / divisor;
  return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// The microseconds that the fraction of seconds names (its first six digits).
std::optional<qint64> fractionMicros(const QString& text) {
  static const QRegularExpression fraction(QStringLiteral(R"(T\d{2}:?\d{2}:?\d{2}[.,](\d+))"));
  const auto match = fraction.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QString digits = (match.captured(1) + QStringLiteral("000000")).left(6);
  return digits.toLongLong();
}

}  // namespace

ChatDateTime ChatDateTime::now(const common::Clock& clock) { return {clock.wallMicros()}; }

qint64 ChatDateTime::millisSinceEpoch() const { return floorDiv(microsSinceEpoch, 1000); }

QString ChatDateTime::toText() const {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(millisSinceEpoch(), Qt::LocalTime);
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const qint64 micros = microsSinceEpoch - millisSinceEpoch() * 1000;
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  return text;
}

std::optional<ChatDateTime> ChatDateTime::fromText(const QString& text) {
  const QString trimmed = text.trimmed();
  QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  const qint64 millis = parsed.toMSecsSinceEpoch();
  const auto micros = fractionMicros(trimmed);
  if (!micros) return ChatDateTime{millis * 1000};
  // Qt rounds the fraction to milliseconds; put the exact digits back on the whole second.
  const qint64 wholeSecondMillis = millis - parsed.time().msec();
  return ChatDateTime{wholeSecondMillis * 1000 + *micros};
}

}  // namespace app
