#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "common/json.h"

namespace app::account {

// What a failure report may tell the maker's service: identifiers, versions and a filtered extract
// of the response; never a screenshot, a conversation, a secret or a raw body. Built once, never
// stored.
class FailureReport {
 public:
  static QString appVersion() { return QStringLiteral("1.0.1"); }
  static QString buildNumber() { return QStringLiteral("2"); }
  static QString platformName() { return QStringLiteral("linux"); }

  FailureReport(const QString& errorCode, const QString& errorLocation, const QString& summary,
                const QString& responseBody = QString(), std::optional<int> statusCode = std::nullopt,
                const QDateTime& preparedAt = QDateTime::currentDateTimeUtc());

  // A report built elsewhere (another window's) from its payload: the same members in the same
  // order and types, within their bounds, the summary redacted again; nullopt for anything else.
  static std::optional<FailureReport> fromPayload(const common::Json& payload);

  const common::Json& payload() const { return payload_; }
  // The payload indented by two spaces, keys in payload order.
  QString preview() const;

 private:
  explicit FailureReport(common::Json payload) : payload_(std::move(payload)) {}
  common::Json payload_;
};

// Only the code, type and status of a JSON response (of its "error" object when it has one),
// each a number or a short identifier; a fixed text otherwise.
QString safeFailureDetails(const QString& body);

// Cut to `limit` UTF-16 units plus "…" when longer.
QString boundedText(const QString& text, int limit);

// "x64" on x86_64: the part after the last "_" of the ABI name.
QString processorArchitecture();

}  // namespace app::account
