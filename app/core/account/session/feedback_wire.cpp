#include "app/core/account/session/feedback_wire.h"

#include <QDateTime>
#include <QRegularExpression>

#include "app/core/account/session/api_reply_wire.h"
#include "common/json_fields.h"

namespace app::account {

using common::Json;

Json failureReportPayload(const FailureReport& report) {
  const FailureReportFields& f = report.fields();
  Json context = Json::object();
  context["preparedAt"] = f.preparedAt.toStdString();
  if (f.httpStatus) context["httpStatus"] = *f.httpStatus;
  return Json{{"sourceClient", f.sourceClient.toStdString()},
              {"platform", f.platform.toStdString()},
              {"errorCode", f.errorCode.toStdString()},
              {"errorLocation", f.errorLocation.toStdString()},
              {"summary", f.summary.toStdString()},
              {"appVersion", f.appVersion.toStdString()},
              {"buildNumber", f.buildNumber.toStdString()},
              {"osVersion", f.osVersion.toStdString()},
              {"arch", f.arch.toStdString()},
              {"submissionId", f.submissionId.toStdString()},
              {"diagnosticLog", f.diagnosticLog.toStdString()},
              {"context", std::move(context)}};
}

std::optional<FailureReport> failureReportFromPayload(const Json& payload) {
  // Each member in payload order with its longest text (a bound of N allows N + 1 with the "…").
  static const std::pair<const char*, int> kTexts[] = {
      {"sourceClient", 16},  {"platform", 16}, {"errorCode", 129},  {"errorLocation", 257},
      {"summary", 513},      {"appVersion", 16}, {"buildNumber", 16}, {"osVersion", 257},
      {"arch", 32},          {"submissionId", 36}, {"diagnosticLog", 1024}};
  if (!payload.is_object() || payload.size() != std::size(kTexts) + 1) return std::nullopt;
  auto member = payload.begin();
  for (const auto& [key, limit] : kTexts) {
    if (member.key() != key || !member->is_string()) return std::nullopt;
    if (QString::fromStdString(member->get<std::string>()).size() > limit) return std::nullopt;
    ++member;
  }
  if (member.key() != "context" || !member->is_object()) return std::nullopt;
  const Json& context = *member;
  const auto preparedAt = context.find("preparedAt");
  const auto status = context.find("httpStatus");
  if (preparedAt == context.end() || !preparedAt->is_string() ||
      !QDateTime::fromString(QString::fromStdString(preparedAt->get<std::string>()), Qt::ISODateWithMs).isValid()) {
    return std::nullopt;
  }
  if (context.size() != (status == context.end() ? 1u : 2u)) return std::nullopt;
  if (status != context.end() && !status->is_number_integer()) return std::nullopt;
  const auto text = [&payload](const char* key) { return QString::fromStdString(payload[key].get<std::string>()); };
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  if (text("sourceClient") != QLatin1String("desktop_app") || text("platform") != FailureReport::platformName() ||
      text("appVersion") != FailureReport::appVersion() || text("buildNumber") != FailureReport::buildNumber() ||
      !uuid.match(text("submissionId")).hasMatch()) {
    return std::nullopt;
  }
  return FailureReport(FailureReportFields{
      .sourceClient = text("sourceClient"),
      .platform = text("platform"),
      .errorCode = text("errorCode"),
      .errorLocation = text("errorLocation"),
      .summary = text("summary"),
      .appVersion = text("appVersion"),
      .buildNumber = text("buildNumber"),
      .osVersion = text("osVersion"),
      .arch = text("arch"),
      .submissionId = text("submissionId"),
      .diagnosticLog = text("diagnosticLog"),
      .preparedAt = QString::fromStdString(preparedAt->get<std::string>()),
      .httpStatus = status == context.end() ? std::nullopt : std::optional<std::int64_t>(status->get<std::int64_t>())});
}

FeedbackReceipt readFeedbackReceipt(const Json& envelope, const QString& path) {
  const Json data = requireDataMap(envelope, path);
  FeedbackReceipt receipt{requireString(common::fieldOf(data, "feedbackId"), path)};
  optionalBool(common::fieldOf(data, "idempotent"), path);  // checked, not kept
  return receipt;
}

}  // namespace app::account
