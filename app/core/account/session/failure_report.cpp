#include "app/core/account/session/failure_report.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "common/uuid.h"

namespace app::account {
namespace {

using common::Json;

constexpr qsizetype kMaxParsedBody = 65536;

bool isSafeIdentifier(const Json& value) {
  if (value.is_number()) return true;
  if (!value.is_string()) return false;
  static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_.:-]{1,128}$"));
  return pattern.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

}  // namespace

QString boundedText(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  return text.left(limit) + QChar(0x2026);
}

QString processorArchitecture() {
  const QString arch = QSysInfo::buildCpuArchitecture();
  if (arch == QLatin1String("x86_64")) return QStringLiteral("x64");
  if (arch == QLatin1String("arm64")) return QStringLiteral("arm64");
  return arch;
}

QString safeFailureDetails(const QString& body) {
  if (body.size() > kMaxParsedBody) return QStringLiteral("原始响应过大，未上传正文");
  const QString none = QStringLiteral("未上传原始响应正文");
  const auto parsed = common::parseJson(body.toStdString());
  if (!parsed || !parsed->is_object()) return none;
  const Json* source = &*parsed;
  if (const auto inner = parsed->find("error"); inner != parsed->end() && inner->is_object()) source = &*inner;
  Json kept = Json::object();
  for (const char* key : {"code", "type", "status"}) {
    const auto it = source->find(key);
    if (it != source->end() && isSafeIdentifier(*it)) kept[key] = *it;
  }
  if (kept.empty()) return none;
  try {
    return QString::fromStdString(common::writeJson(kept));
  } catch (const common::JsonWriteError&) {
    return none;
  }
}

FailureReport::FailureReport(const QString& errorCode, const QString& errorLocation, const QString& summary,
                             const QString& responseBody, std::optional<int> statusCode, const QDateTime& preparedAt) {
  Json context = Json::object();
  context["preparedAt"] = preparedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
  if (statusCode) context["httpStatus"] = *statusCode;
  payload_ = Json{{"sourceClient", "desktop_app"},
                  {"platform", platformName().toStdString()},
                  {"errorCode", boundedText(errorCode, 128).toStdString()},
                  {"errorLocation", boundedText(errorLocation, 256).toStdString()},
                  {"summary", boundedText(ai::redactAiDiagnostics(summary), 512).toStdString()},
                  {"appVersion", appVersion().toStdString()},
                  {"buildNumber", buildNumber().toStdString()},
                  {"osVersion", boundedText(QSysInfo::prettyProductName(), 256).toStdString()},
                  {"arch", processorArchitecture().toStdString()},
                  {"submissionId", common::uuidV4().toStdString()},
                  {"diagnosticLog", safeFailureDetails(responseBody).toStdString()},
                  {"context", std::move(context)}};
}

std::optional<FailureReport> FailureReport::fromPayload(const Json& payload) {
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
  if (text("sourceClient") != QLatin1String("desktop_app") || text("platform") != platformName() ||
      text("appVersion") != appVersion() || text("buildNumber") != buildNumber() ||
      !uuid.match(text("submissionId")).hasMatch()) {
    return std::nullopt;
  }
  Json copy = payload;
  copy["summary"] = boundedText(ai::redactAiDiagnostics(text("summary")), 512).toStdString();
  return FailureReport(std::move(copy));
}

QString FailureReport::preview() const { return QString::fromStdString(payload_.dump(2)); }

}  // namespace app::account
