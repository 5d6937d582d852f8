#include "app/core/foundation/values/tool_input.h"

#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

QString qtext(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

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
  const Json* assetId = common::givenMemberOf(value, "assetId");
  const Json* path = common::givenMemberOf(value, "path");
  const Json* kind = common::givenMemberOf(value, "kind");
  if (!assetId || !assetId->is_string() || !path || !path->is_string() || !kind || !kind->is_string()) return std::nullopt;
  const auto inputKind = toolInputKindFromName(qtext(*kind));
  if (!inputKind) return std::nullopt;
  ToolInput input;
  input.assetId = qtext(*assetId);
  input.kind = *inputKind;
  input.path = qtext(*path);
  input.revision = common::jsonTruncated(value, "revision").value_or(0);
  input.width = common::jsonTruncated(value, "width");
  input.height = common::jsonTruncated(value, "height");
  if (const Json* ms = common::givenMemberOf(value, "captureEndToEndMs")) {
    if (!ms->is_number()) throw common::JsonTypeError("captureEndToEndMs", "number", common::jsonTypeName(*ms));
    input.captureEndToEndMs = ms->get<double>();
  }
  input.text = common::jsonText(value, "text");
  input.originalPath = common::jsonText(value, "originalPath");
  input.managedSha256 = common::jsonText(value, "managedSha256");
  input.managedRelativePath = common::jsonText(value, "managedRelativePath");
  input.managedByteSize = common::jsonTruncated(value, "managedByteSize");
  if (const std::optional<bool> missing = common::boolOf(value, "missing")) input.missing = *missing;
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
  const Json* transferId = common::givenMemberOf(value, "transferId");
  const Json* target = common::givenMemberOf(value, "target");
  if (!transferId || !transferId->is_string() || !target || !target->is_string()) return std::nullopt;
  const auto kind = desktopWindowKindFromName(qtext(*target));
  if (!kind) return std::nullopt;
  ToolTransfer transfer;
  transfer.transferId = qtext(*transferId);
  transfer.target = *kind;
  if (const Json* input = common::givenMemberOf(value, "input")) {
    try {
      transfer.input = ToolInput::fromJson(*input);
    } catch (const common::JsonTypeError&) {
      transfer.input.reset();  // an unreadable input is no input
    }
  }
  if (const Json* history = common::givenMemberOf(value, "history")) transfer.history = HistoryToolContext::fromJson(*history);
  transfer.text = common::jsonText(value, "text");
  transfer.sourceLabel = common::jsonText(value, "sourceLabel");
  const Json* payload = common::givenMemberOf(value, "modulePayload");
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
