#include "app/core/foundation/values/tool_input.h"

#include <cmath>

namespace app {
namespace {

using common::Json;

QString qtext(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Absent gives none; a value of another type throws, as the callers treat that as unreadable.
std::optional<std::int64_t> truncatedNumber(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw common::JsonTypeError(key, "number", common::jsonTypeName(*value));
  if (value->is_number_integer()) return value->get<std::int64_t>();
  const double d = value->get<double>();
  if (!std::isfinite(d)) throw common::JsonTypeError(key, "number", "non-finite");
  return static_cast<std::int64_t>(std::trunc(d));
}

std::optional<QString> optionalText(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw common::JsonTypeError(key, "string", common::jsonTypeName(*value));
  return qtext(*value);
}

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

}  // namespace

QString toolInputKindName(ToolInputKind kind) {
  switch (kind) {
    case ToolInputKind::screenshot: return QStringLiteral("screenshot");
    case ToolInputKind::uploadedImage: return QStringLiteral("uploadedImage");
    case ToolInputKind::text: return QStringLiteral("text");
  }
  return {};
}

std::optional<ToolInputKind> toolInputKindFromName(const QString& name) {
  for (ToolInputKind kind : {ToolInputKind::screenshot, ToolInputKind::uploadedImage, ToolInputKind::text}) {
    if (toolInputKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

Json ToolInput::toJson() const {
  Json json = {{"assetId", assetId.toStdString()},
               {"kind", toolInputKindName(kind).toStdString()},
               {"path", path.toStdString()},
               {"revision", revision},
               {"width", width ? Json(*width) : Json()},
               {"height", height ? Json(*height) : Json()},
               {"text", textOrNull(text)}};
  if (captureEndToEndMs) json["captureEndToEndMs"] = *captureEndToEndMs;
  if (originalPath) json["originalPath"] = originalPath->toStdString();
  if (managedSha256) json["managedSha256"] = managedSha256->toStdString();
  if (managedRelativePath) json["managedRelativePath"] = managedRelativePath->toStdString();
  if (managedByteSize) json["managedByteSize"] = *managedByteSize;
  if (missing) json["missing"] = *missing;
  return json;
}

std::optional<ToolInput> ToolInput::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* assetId = member(value, "assetId");
  const Json* path = member(value, "path");
  const Json* kind = member(value, "kind");
  if (!assetId || !assetId->is_string() || !path || !path->is_string() || !kind || !kind->is_string()) return std::nullopt;
  const auto inputKind = toolInputKindFromName(qtext(*kind));
  if (!inputKind) return std::nullopt;
  ToolInput input;
  input.assetId = qtext(*assetId);
  input.kind = *inputKind;
  input.path = qtext(*path);
  input.revision = truncatedNumber(value, "revision").value_or(0);
  input.width = truncatedNumber(value, "width");
  input.height = truncatedNumber(value, "height");
  if (const Json* ms = member(value, "captureEndToEndMs")) {
    if (!ms->is_number()) throw common::JsonTypeError("captureEndToEndMs", "number", common::jsonTypeName(*ms));
    input.captureEndToEndMs = ms->get<double>();
  }
  input.text = optionalText(value, "text");
  input.originalPath = optionalText(value, "originalPath");
  input.managedSha256 = optionalText(value, "managedSha256");
  input.managedRelativePath = optionalText(value, "managedRelativePath");
  input.managedByteSize = truncatedNumber(value, "managedByteSize");
  if (const Json* missing = member(value, "missing"); missing && missing->is_boolean()) input.missing = missing->get<bool>();
  return input;
}

Json ToolTransfer::toJson() const {
  return {{"transferId", transferId.toStdString()},
          {"target", desktopWindowKindName(target).toStdString()},
          {"input", input ? input->toJson() : Json()},
          {"text", textOrNull(text)},
          {"sourceLabel", textOrNull(sourceLabel)},
          {"history", history ? history->toJson() : Json()},
          {"modulePayload", modulePayload.is_object() ? modulePayload : Json::object()}};
}

std::optional<ToolTransfer> ToolTransfer::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* transferId = member(value, "transferId");
  const Json* target = member(value, "target");
  if (!transferId || !transferId->is_string() || !target || !target->is_string()) return std::nullopt;
  const auto kind = desktopWindowKindFromName(qtext(*target));
  if (!kind) return std::nullopt;
  ToolTransfer transfer;
  transfer.transferId = qtext(*transferId);
  transfer.target = *kind;
  if (const Json* input = member(value, "input")) {
    try {
      transfer.input = ToolInput::fromJson(*input);
    } catch (const common::JsonTypeError&) {
      transfer.input.reset();  // an unreadable input is no input
    }
  }
  if (const Json* history = member(value, "history")) transfer.history = HistoryToolContext::fromJson(*history);
  transfer.text = optionalText(value, "text");
  transfer.sourceLabel = optionalText(value, "sourceLabel");
  const Json* payload = member(value, "modulePayload");
  transfer.modulePayload = payload && payload->is_object() ? *payload : Json::object();
  return transfer;
}

ToolTransfer ToolTransferCodec::fromCapture(DesktopWindowKind target, const std::optional<QString>& imagePath,
                                            std::optional<std::int64_t> width, std::optional<std::int64_t> height,
                                            CaptureOptions options, const common::Clock& clock) {
  ToolTransfer transfer;
  transfer.transferId = QString::number(clock.wallMicros());
  transfer.target = target;
  if (imagePath) {
    ToolInput input;
    input.assetId = QStringLiteral("capture-") + QString::number(clock.wallMicros());
    input.kind = ToolInputKind::screenshot;
    input.path = *imagePath;
    input.revision = 1;
    input.width = width;
    input.height = height;
    input.captureEndToEndMs = options.captureEndToEndMs;
    transfer.input = std::move(input);
  }
  transfer.text = std::move(options.text);
  transfer.sourceLabel = std::move(options.sourceLabel);
  transfer.modulePayload = options.modulePayload.is_object() ? std::move(options.modulePayload) : Json::object();
  return transfer;
}

}  // namespace app
