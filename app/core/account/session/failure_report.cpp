#include "app/core/account/session/failure_report.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/account/session/feedback_wire.h"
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
                             const QString& responseBody, std::optional<int> statusCode, const QDateTime& preparedAt)
    : fields_{.sourceClient = QStringLiteral("desktop_app"),
              .platform = platformName(),
              .errorCode = boundedText(errorCode, 128),
              .errorLocation = boundedText(errorLocation, 256),
              .summary = boundedText(ai::redactAiDiagnostics(summary), 512),
              .appVersion = appVersion(),
              .buildNumber = buildNumber(),
              .osVersion = boundedText(QSysInfo::prettyProductName(), 256),
              .arch = processorArchitecture(),
              .submissionId = common::uuidV4(),
              .diagnosticLog = safeFailureDetails(responseBody),
              .preparedAt = preparedAt.toUTC().toString(Qt::ISODateWithMs),
              .httpStatus = statusCode} {}

FailureReport::FailureReport(FailureReportFields fields) : fields_(std::move(fields)) {
  fields_.summary = boundedText(ai::redactAiDiagnostics(fields_.summary), 512);
}

QString FailureReport::preview() const { return QString::fromStdString(failureReportPayload(*this).dump(2)); }

}  // namespace app::account
