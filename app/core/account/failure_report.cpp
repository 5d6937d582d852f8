#include "app/core/account/failure_report.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "app/core/ai_gateway/ai_failure_diagnostics.h"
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

QString FailureReport::preview() const { return QString::fromStdString(payload_.dump(2)); }

}  // namespace app::account
