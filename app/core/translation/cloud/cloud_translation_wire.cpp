#include "app/core/translation/cloud/cloud_translation_wire.h"

#include "app/core/translation/cloud/cloud_translation_service.h"

namespace app {

using common::Json;
using Code = CloudTranslationFailureCode;

namespace {

std::string text(const QString& value) { return value.toStdString(); }

}  // namespace

CloudTranslationParsedOutput parseCloudTranslationAnswer(const QString& answer) {
  const QString trimmed = answer.trimmed();
  if (trimmed.isEmpty()) throw CloudTranslationFailure(Code::emptyResponse, QStringLiteral("云端翻译返回了空响应"));
  const std::optional<Json> value = common::parseJson(text(trimmed));
  if (!value || !value->is_object())
    throw CloudTranslationFailure(Code::invalidJson, QStringLiteral("云端翻译返回的 JSON 格式无效"));
  const auto incomplete = [] { return CloudTranslationFailure(Code::invalidOutput, QStringLiteral("云端翻译返回字段不完整")); };
  const auto nonBlank = [&](const char* key) {
    const auto found = value->find(key);
    if (found == value->end() || !found->is_string()) throw incomplete();
    const QString result = QString::fromStdString(found->get<std::string>());
    if (result.trimmed().isEmpty()) throw incomplete();
    return result;
  };
  CloudTranslationParsedOutput output{nonBlank("translatedText"), nonBlank("detectedSourceLanguage"), {}};
  const auto warnings = value->find("warnings");
  if (warnings == value->end() || !warnings->is_array()) throw incomplete();
  for (const Json& warning : *warnings) {
    if (!warning.is_string()) throw incomplete();
    output.warnings.push_back(QString::fromStdString(warning.get<std::string>()));
  }
  return output;
}

Json cloudProviderFailureMetadata(const std::optional<ai::AiGatewayFailure>& failure) {
  Json metadata = Json::object();
  if (!failure || !failure->providerResponseBody()) return metadata;
  const std::optional<Json> body = common::parseJson(text(*failure->providerResponseBody()));
  if (!body || !body->is_object()) return metadata;
  const auto error = body->find("error");
  const Json inner = error != body->end() && error->is_object() ? *error : Json::object();
  const auto firstText = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    for (const char* key : keys) {
      const Json* value = inner.contains(key) ? &inner.at(key) : body->contains(key) ? &body->at(key) : nullptr;
      if (!value || !value->is_string()) continue;
      const QString trimmed = QString::fromStdString(value->get<std::string>()).trimmed();
      if (!trimmed.isEmpty()) return text(trimmed);
    }
    return std::nullopt;
  };
  if (const auto code = firstText({"code", "error_code", "errorCode", "type", "status"})) metadata["providerErrorCode"] = *code;
  if (const auto message = firstText({"message", "error_message"})) metadata["providerErrorMessage"] = *message;
  return metadata;
}

}  // namespace app
