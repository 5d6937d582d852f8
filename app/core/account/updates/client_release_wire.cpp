#include "app/core/account/updates/client_release_wire.h"

#include <QRegularExpression>

#include <cmath>

#include "app/core/account/session/api_exception.h"
#include "common/json_fields.h"

namespace app::updates {
namespace {

using account::contractFailure;
using common::Json;

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

account::ApiException invalid(const QString& field) { return contractFailure(QStringLiteral("升级响应字段无效：") + field); }

QString requiredString(const common::JsonField& field) {
  const Json* value = field.given();
  if (!value || !value->is_string() || text(*value).trimmed().isEmpty()) throw invalid(field.keyText());
  return text(*value).trimmed();
}

QString requiredBuildNumber(const Json& map) {
  const Json* value = common::givenMemberOf(map, "buildNumber");
  if (value && value->is_number_integer()) return QString::fromStdString(value->dump());
  if (value && value->is_number_float()) {
    const double number = value->get<double>();
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
      return QString::number(static_cast<std::int64_t>(number));
  }
  if (value && value->is_string() && !text(*value).trimmed().isEmpty()) return text(*value).trimmed();
  throw invalid(QStringLiteral("buildNumber"));
}

std::int64_t positiveInt(const Json& value) {
  // nlohmann reads every non-negative integer as unsigned.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= INT64_MAX)
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && number == std::trunc(number) && number >= 1 && number < 9.0e18)
      return static_cast<std::int64_t>(number);
  }
  throw invalid(QStringLiteral("packageBytes"));
}

bool isSha256(const QString& value) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
  return pattern.match(value).hasMatch();
}

UpdateAvailable parseUpdate(const Json& data, const QString& message) {
  UpdateAvailable update;
  update.message = message;
  update.version = requiredString(common::fieldOf(data, "version"));
  update.buildNumber = requiredBuildNumber(data);
  const QString mode = requiredString(common::fieldOf(data, "deliveryMode"));
  update.packageUrl = QUrl(requiredString(common::fieldOf(data, "packageUrl")), QUrl::StrictMode);
  if (!update.packageUrl.isValid() || update.packageUrl.scheme().isEmpty() || update.packageUrl.host().isEmpty())
    throw invalid(QStringLiteral("packageUrl"));
  if (const Json* code = common::givenMemberOf(data, "accessCode")) {
    if (!code->is_string()) throw invalid(QStringLiteral("accessCode"));
    update.accessCode = text(*code).trimmed();
  }
  if (common::givenMemberOf(data, "sha256")) update.sha256 = requiredString(common::fieldOf(data, "sha256"));
  if (const Json* bytes = common::givenMemberOf(data, "packageBytes")) update.packageBytes = positiveInt(*bytes);
  if (common::givenMemberOf(data, "releaseNotes")) update.releaseNotes = requiredString(common::fieldOf(data, "releaseNotes"));
  if (common::givenMemberOf(data, "signatureThumbprint"))
    update.signatureThumbprint = requiredString(common::fieldOf(data, "signatureThumbprint"));

  if (mode == QLatin1String("direct_download")) {
    update.deliveryMode = UpgradeDeliveryMode::directDownload;
    if (update.packageUrl.scheme() != QLatin1String("https")) throw contractFailure(QStringLiteral("直传升级链接必须使用 HTTPS"));
    if (!update.packageUrl.path().toLower().endsWith(ClientReleaseClient::packageSuffix()))
      throw contractFailure(QStringLiteral("直传升级包必须是 .deb 安装包"));
    if (!update.sha256 || !isSha256(*update.sha256)) throw invalid(QStringLiteral("sha256"));
  } else if (mode == QLatin1String("baidu_cloud")) {
    update.deliveryMode = UpgradeDeliveryMode::baiduCloud;
    if (update.packageUrl.scheme() != QLatin1String("https"))
      throw contractFailure(QStringLiteral("百度网盘升级必须提供 HTTPS 链接"));
    if (update.sha256 && !isSha256(*update.sha256)) throw invalid(QStringLiteral("sha256"));
  } else {
    throw invalid(QStringLiteral("deliveryMode=") + mode);
  }
  return update;
}

const Json& requiredData(const Json& envelope) {
  const Json* data = common::givenMemberOf(envelope, "data");
  if (!data || !data->is_object()) throw invalid(QStringLiteral("data"));
  return *data;
}

}  // namespace

std::int64_t readProjectConfig(const Json& envelope) {
  const Json& data = requiredData(envelope);
  const Json* id = common::givenMemberOf(data, "id");
  if (id && id->is_number()) {
    const double number = id->get<double>();
    if (std::isfinite(number) && number >= 1 && number < 9.0e15) return static_cast<std::int64_t>(number);
  }
  throw contractFailure(QStringLiteral("项目配置字段无效：id"));
}

ClientUpgradeResult readClientUpgrade(const Json& envelope) {
  const Json& data = requiredData(envelope);
  const Json* rawMessage = common::givenMemberOf(envelope, "message");
  const QString message = rawMessage && rawMessage->is_string() && !text(*rawMessage).trimmed().isEmpty()
                              ? text(*rawMessage).trimmed()
                              : QStringLiteral("请求成功");
  const auto hasUpdate = data.find("hasUpdate");
  if (hasUpdate == data.end() || !hasUpdate->is_boolean()) throw invalid(QStringLiteral("hasUpdate"));
  if (!hasUpdate->get<bool>()) return {message, std::nullopt};
  return {message, parseUpdate(data, message)};
}

}  // namespace app::updates
