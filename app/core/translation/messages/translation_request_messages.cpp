#include "app/core/translation/messages/translation_request_messages.h"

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
// Ids, labels and names, refused past this length before anything copies them: they are copied
// into every run, reply and timing record of the request (the text and its context are not bounded here).
const char* const kShortTextKeys[] = {"requestId", "source", "target", "profile", "modelId", "priority", "trigger",
                                      "lastExplicitNonChineseTarget", "promptVariant", "fixtureId",
                                      "parentRequestId", "attemptId"};
constexpr std::size_t kShortTextMaxBytes = 1024;
// Past this a number is refused: every double below it has an exact 64-bit integer part.
constexpr double kNumberLimit = 9.0e15;

[[noreturn]] void refuse(const QString& message) { throw ChannelError(QStringLiteral("TRANSLATION_BAD_REQUEST"), message); }

QString typeOf(const Json& value) { return QString::fromStdString(common::jsonTypeName(value)); }

void checkTypes(const Json& request) {
  if (!request.is_object()) refuse(QStringLiteral("a translation request must be a map, not ") + typeOf(request));
  for (const char* key : kTextKeys) {
    const Json& value = common::memberOrNull(request, key);
    if (!value.is_null() && !value.is_string())
      refuse(QStringLiteral("translation request key \"%1\" must be text, not %2").arg(QLatin1String(key), typeOf(value)));
  }
  for (const char* key : kShortTextKeys) {
    const Json& value = common::memberOrNull(request, key);
    if (value.is_string() && value.get_ref<const std::string&>().size() > kShortTextMaxBytes)
      refuse(QStringLiteral("translation request key \"%1\" is longer than %2 bytes").arg(QLatin1String(key)).arg(kShortTextMaxBytes));
  }
  for (const char* key : kNumberKeys) {
    const Json& value = common::memberOrNull(request, key);
    if (value.is_null()) continue;
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::abs(value.get<double>()) > kNumberLimit)
      refuse(QStringLiteral("translation request key \"%1\" must be a finite number, not %2")
                 .arg(QLatin1String(key), typeOf(value)));
  }
  const Json& diagnostic = common::memberOrNull(request, "diagnosticOnly");
  if (!diagnostic.is_null() && !diagnostic.is_boolean())
    refuse(QStringLiteral("translation request key \"diagnosticOnly\" must be true or false, not ") + typeOf(diagnostic));
}

std::optional<InferencePriority> priorityFrom(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  if (*name == QLatin1String("background")) return InferencePriority::background;
  if (*name == QLatin1String("foreground")) return InferencePriority::foreground;
  return InferencePriority::interactive;
}

std::optional<TranslationQualityProfile> profileFrom(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  return *name == QLatin1String("professional") ? TranslationQualityProfile::professional
                                                : TranslationQualityProfile::regular;
}

void putText(Json& out, const char* key, const std::optional<QString>& value) {
  if (value) out[key] = value->toStdString();
}

template <class T>
void putNumber(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

TranslationRequest decodeTranslationRequest(const Json& payload) {
  checkTypes(payload);
  using common::textOf;
  TranslationRequest request;
  request.requestId = textOf(payload, "requestId");
  request.attemptId = textOf(payload, "attemptId");
  request.parentRequestId = textOf(payload, "parentRequestId");
  request.deadlineAtMs = common::truncatedIntegerOf(payload, "deadlineAtMs");
  if (const std::optional<QString> trigger = textOf(payload, "trigger")) request.trigger = translationTriggerFromWire(*trigger);
  request.text = textOf(payload, "text");
  request.source = textOf(payload, "source");
  request.target = textOf(payload, "target");
  request.profile = profileFrom(textOf(payload, "profile"));
  request.modelId = textOf(payload, "modelId");
  request.lastExplicitNonChineseTarget = textOf(payload, "lastExplicitNonChineseTarget");
  request.translationContext = textOf(payload, "translationContext");
  request.segmentIndex = common::integerOf(payload, "segmentIndex");
  request.segmentCount = common::integerOf(payload, "segmentCount");
  request.workloadClass = textOf(payload, "workloadClass");
  request.modelStrategy = textOf(payload, "modelStrategy");
  request.priority = priorityFrom(textOf(payload, "priority"));
  request.promptVariant = textOf(payload, "promptVariant");
  request.fixtureId = textOf(payload, "fixtureId");
  request.maxNewTokens = common::truncatedIntegerOf(payload, "maxNewTokens");
  request.diagnosticOnly = common::boolOf(payload, "diagnosticOnly").value_or(false);
  return request;
}

Json encodeTranslationRequest(const TranslationRequest& r) {
  Json out = Json::object();
  putText(out, "requestId", r.requestId);
  putText(out, "attemptId", r.attemptId);
  putText(out, "parentRequestId", r.parentRequestId);
  putNumber(out, "deadlineAtMs", r.deadlineAtMs);
  if (r.trigger) out["trigger"] = translationTriggerName(*r.trigger).toStdString();
  putText(out, "text", r.text);
  putText(out, "source", r.source);
  putText(out, "target", r.target);
  if (r.profile) out["profile"] = translationProfileName(*r.profile).toStdString();
  putText(out, "modelId", r.modelId);
  putText(out, "lastExplicitNonChineseTarget", r.lastExplicitNonChineseTarget);
  putText(out, "translationContext", r.translationContext);
  putNumber(out, "segmentIndex", r.segmentIndex);
  putNumber(out, "segmentCount", r.segmentCount);
  putText(out, "workloadClass", r.workloadClass);
  putText(out, "modelStrategy", r.modelStrategy);
  if (r.priority) out["priority"] = priorityName(*r.priority).toStdString();
  putText(out, "promptVariant", r.promptVariant);
  putText(out, "fixtureId", r.fixtureId);
  putNumber(out, "maxNewTokens", r.maxNewTokens);
  if (r.diagnosticOnly) out["diagnosticOnly"] = true;
  return out;
}

TranslationPrewarmRequest decodeTranslationPrewarmRequest(const Json& payload) {
  using common::textOf;
  TranslationPrewarmRequest request;
  request.requestId = textOf(payload, "requestId");
  request.attemptId = textOf(payload, "attemptId");
  request.parentRequestId = textOf(payload, "parentRequestId");
  request.modelId = textOf(payload, "modelId");
  request.profile = profileFrom(textOf(payload, "profile"));
  if (const std::optional<QString> trigger = textOf(payload, "trigger")) request.trigger = translationTriggerFromWire(*trigger);
  return request;
}

Json encodeTranslationPrewarmRequest(const TranslationPrewarmRequest& r) {
  Json out = Json::object();
  putText(out, "requestId", r.requestId);
  putText(out, "attemptId", r.attemptId);
  putText(out, "parentRequestId", r.parentRequestId);
  putText(out, "modelId", r.modelId);
  if (r.profile) out["profile"] = translationProfileName(*r.profile).toStdString();
  if (r.trigger) out["trigger"] = translationTriggerName(*r.trigger).toStdString();
  return out;
}

}  // namespace app
