#include "app/core/translation/service/translation_request_fields.h"

#include <cmath>

#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

const char* const kTextKeys[] = {"requestId",
                                 "text",
                                 "source",
                                 "target",
                                 "profile",
                                 "modelId",
                                 "priority",
                                 "trigger",
                                 "lastExplicitNonChineseTarget",
                                 "translationContext",
                                 "promptVariant",
                                 "fixtureId",
                                 "parentRequestId",
                                 "attemptId"};
const char* const kNumberKeys[] = {"deadlineAtMs", "maxNewTokens"};

[[noreturn]] void refuse(const QString& message) { throw ChannelError(QStringLiteral("TRANSLATION_BAD_REQUEST"), message); }

QString typeOf(const Json& value) { return QString::fromStdString(common::jsonTypeName(value)); }

}  // namespace

void checkTranslationRequestTypes(const Json& request) {
  if (!request.is_object()) refuse(QStringLiteral("a translation request must be a map, not ") + typeOf(request));
  for (const char* key : kTextKeys) {
    const Json& value = common::memberOrNull(request, key);
    if (!value.is_null() && !value.is_string())
      refuse(QStringLiteral("translation request key \"%1\" must be text, not %2").arg(QLatin1String(key), typeOf(value)));
  }
  for (const char* key : kNumberKeys) {
    const Json& value = common::memberOrNull(request, key);
    if (value.is_null()) continue;
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::abs(value.get<double>()) > 9.0e15)
      refuse(QStringLiteral("translation request key \"%1\" must be a finite number, not %2")
                 .arg(QLatin1String(key), typeOf(value)));
  }
  const Json& diagnostic = common::memberOrNull(request, "diagnosticOnly");
  if (!diagnostic.is_null() && !diagnostic.is_boolean())
    refuse(QStringLiteral("translation request key \"diagnosticOnly\" must be true or false, not ") + typeOf(diagnostic));
}

}  // namespace app
