#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace app::account {

// The members of a failure report, in the order the service reads them.
struct FailureReportFields {
  QString sourceClient;
  QString platform;
  QString errorCode;
  QString errorLocation;
  QString summary;
  QString appVersion;
  QString buildNumber;
  QString osVersion;
  QString arch;
  QString submissionId;
  QString diagnosticLog;
  QString preparedAt;  // ISO 8601 with milliseconds, UTC
  std::optional<std::int64_t> httpStatus;
};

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

  // A report built elsewhere (another window's): its members as they came, the summary redacted again.
  explicit FailureReport(FailureReportFields fields);

  const FailureReportFields& fields() const { return fields_; }
  // The payload indented by two spaces, keys in payload order.
  QString preview() const;

 private:
  FailureReportFields fields_;
};

// Only the code, type and status of a JSON response (of its "error" object when it has one),
// each a number or a short identifier; a fixed text otherwise.
QString safeFailureDetails(const QString& body);

// Cut to `limit` UTF-16 units plus "…" when longer.
QString boundedText(const QString& text, int limit);

// "x64" on x86_64: the part after the last "_" of the ABI name.
QString processorArchitecture();

}  // namespace app::account
