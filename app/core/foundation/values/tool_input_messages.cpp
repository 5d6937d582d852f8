#include "app/core/foundation/values/tool_input_messages.h"

#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

QString qtext(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

}  // namespace

Json toJson(const HistoryToolContext& context) {
  return Json{{"recordId", context.recordId.toStdString()},
              {"recordRevision", context.recordRevision},
              {"openedFromHistory", context.openedFromHistory}};
}

std::optional<HistoryToolContext> historyToolContextFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("recordId");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  HistoryToolContext c;
  c.recordId = QString::fromStdString(id->get<std::string>());
  c.recordRevision = common::jsonTruncated(value, "recordRevision").value_or(1);
  const auto opened = value.find("openedFromHistory");
  c.openedFromHistory = !(opened != value.end() && opened->is_boolean() && !opened->get<bool>());
  return c;
}

Json toJson(const ToolInput& input) {
  Json json = {{"assetId", input.assetId.toStdString()},
               {"kind", toolInputKindName(input.kind).toStdString()},
               {"path", input.path.toStdString()},
               {"revision", input.revision},
               {"width", input.width ? Json(*input.width) : Json()},
               {"height", input.height ? Json(*input.height) : Json()},
               {"text", textOrNull(input.text)}};
  if (input.captureEndToEndMs) json["captureEndToEndMs"] = *input.captureEndToEndMs;
  if (input.originalPath) json["originalPath"] = input.originalPath->toStdString();
  if (input.managedSha256) json["managedSha256"] = input.managedSha256->toStdString();
  if (input.managedRelativePath) json["managedRelativePath"] = input.managedRelativePath->toStdString();
  if (input.managedByteSize) json["managedByteSize"] = *input.managedByteSize;
  if (input.missing) json["missing"] = *input.missing;
  return json;
}

std::optional<ToolInput> toolInputFromJson(const Json& value) {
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

Json toJson(const ToolTransfer& transfer) {
  return {{"transferId", transfer.transferId.toStdString()},
          {"target", desktopWindowKindName(transfer.target).toStdString()},
          {"input", transfer.input ? toJson(*transfer.input) : Json()},
          {"text", textOrNull(transfer.text)},
          {"sourceLabel", textOrNull(transfer.sourceLabel)},
          {"history", transfer.history ? toJson(*transfer.history) : Json()},
          {"modulePayload", transfer.modulePayload.is_object() ? transfer.modulePayload : Json::object()}};
}

std::optional<ToolTransfer> toolTransferFromJson(const Json& value) {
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
      transfer.input = toolInputFromJson(*input);
    } catch (const common::JsonTypeError&) {
      transfer.input.reset();  // an unreadable input is no input
    }
  }
  if (const Json* history = common::givenMemberOf(value, "history")) transfer.history = historyToolContextFromJson(*history);
  transfer.text = common::jsonText(value, "text");
  transfer.sourceLabel = common::jsonText(value, "sourceLabel");
  const Json* payload = common::givenMemberOf(value, "modulePayload");
  transfer.modulePayload = payload && payload->is_object() ? *payload : Json::object();
  return transfer;
}

std::optional<ToolTransfer> carriedToolTransferFromJson(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto wrapped = payload.find("transfer");
  std::optional<ToolTransfer> transfer = toolTransferFromJson(wrapped != payload.end() ? *wrapped : payload);
  if (!transfer) return std::nullopt;
  if (const auto extra = payload.find("modulePayload"); extra != payload.end() && extra->is_object()) {
    if (!transfer->modulePayload.is_object()) transfer->modulePayload = Json::object();
    transfer->modulePayload.update(*extra);
  }
  return transfer;
}

}  // namespace app
