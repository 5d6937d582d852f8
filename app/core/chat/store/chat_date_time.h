#pragma once

#include <QString>

#include <optional>

#include "common/clock.h"

namespace app {

// A local date-time of the chat, kept to the microsecond (QDateTime keeps only milliseconds).
struct ChatDateTime {
  qint64 microsSinceEpoch = 0;

  static ChatDateTime now(const common::Clock& clock = common::systemClock());
  static ChatDateTime fromMillis(qint64 millis) { return {millis * 1000}; }
  qint64 millisSinceEpoch() const;

  // Local time without a zone: 2026-03-01T09:15:02.345, with three more digits when the
  // microseconds are not zero.
  QString toText() const;
  // Any ISO-8601 date-time (with or without a zone); none when the text does not parse.
  static std::optional<ChatDateTime> fromText(const QString& text);

  bool operator==(const ChatDateTime&) const = default;
  auto operator<=>(const ChatDateTime&) const = default;
};

}  // namespace app
