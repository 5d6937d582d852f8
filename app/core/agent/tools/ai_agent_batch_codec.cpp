#include "app/core/agent/tools/ai_agent_batch_codec.h"

#include <algorithm>

#include "app/core/agent/tools/ai_agent_color_codec.h"
#include "app/core/agent/tools/ai_agent_document_codec.h"
#include "app/core/agent/tools/ai_agent_image_codec.h"
#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr std::size_t kMaxItems = 50;
constexpr qsizetype kReportedTextLimit = 12000;

Json text(const QString& value) { return value.toStdString(); }
Json textOrNull(const std::optional<QString>& value) { return value ? text(*value) : Json(); }

bool isListOfMaps(const Json* list) {
  return list && std::all_of(list->begin(), list->end(), [](const Json& element) { return element.is_object(); });
}

std::optional<std::int64_t> positive(std::optional<std::int64_t> value) {
  if (!value || *value < 1) return std::nullopt;
  return value;
}

AiAgentBatchItem itemOf(const Json& item) {
  return {common::trimmedText(item, "id"), common::trimmedText(item, "imagePath"), common::trimmedText(item, "text"),
          common::trimmedText(item, "outputDirectory")};
}

AiAgentBatchStep stepOf(const Json& step) {
  AiAgentBatchStep decoded;
  decoded.type = common::trimmedText(step, "type");
  if (decoded.type) decoded.type = decoded.type->toLower();
  decoded.pipelineId = common::trimmedText(step, "pipelineId");
  decoded.source = common::trimmedText(step, "source");
  decoded.target = common::trimmedText(step, "target");
  decoded.modelId = common::trimmedText(step, "modelId");
  decoded.profile = common::trimmedText(step, "profile");
  decoded.format = common::trimmedText(step, "format");
  decoded.contentTemplate = common::trimmedText(step, "contentTemplate");
  decoded.outputPath = common::trimmedText(step, "outputPath");
  const auto explicitPath = step.find("outputPath");
  decoded.outputPathGiven = explicitPath != step.end() && !explicitPath->is_null();
  decoded.exports = common::isTrue(step, "export");
  decoded.overwrite = common::isTrue(step, "overwrite");
  decoded.points = decodeColorPoints(common::memberOf(step, "points"));
  decoded.gridRows = positive(common::looseIntegerOf(step, "gridRows"));
  decoded.gridColumns = positive(common::looseIntegerOf(step, "gridColumns"));
  decoded.maxSamples = positive(common::looseIntegerOf(step, "maxSamples"));
  if (const Json* operations = common::memberOf(step, "operations")) decoded.operations = decodeImageOperations(*operations);
  return decoded;
}

// Trimmed and cut for the report; the full text still goes into templates.
Json compact(const std::optional<QString>& value) {
  if (!value || value->trimmed().isEmpty()) return nullptr;
  return text(boundedText(value->trimmed(), kReportedTextLimit, QStringLiteral("\n…（已截断）")).text);
}

Json outcomeMap(const AiAgentBatchStepOutcome& outcome) {
  struct Encode {
    Json operator()(const AiAgentWindowAnswer& answer) const { return answerWithText(answer); }
    Json operator()(const ColorExtraction& extraction) const { return encodeColorExtraction(extraction); }
    Json operator()(const ColorPaletteExport& palette) const { return encodeColorPaletteExport(palette); }
    Json operator()(const ImageAnnotation& annotation) const { return encodeImageAnnotation(annotation); }
    Json operator()(const DocumentWritten& document) const { return encodeDocumentWritten(document); }
    Json operator()(const AiAgentToolFailure& failure) const { return encodeAiAgentRefusal(failure); }
  };
  return std::visit(Encode{}, outcome);
}

Json stepEntry(const AiAgentBatchStepReport& step) {
  Json entry = Json::object({{"index", step.index}, {"type", textOrNull(step.type)}});
  entry.update(outcomeMap(step.outcome));
  return entry;
}

Json itemEntry(const AiAgentBatchItemReport& item) {
  Json steps = Json::array();
  for (const AiAgentBatchStepReport& step : item.steps) steps.push_back(stepEntry(step));
  return Json::object({{"id", text(item.id)},
                       {"index", item.index},
                       {"ok", item.ok},
                       {"sourcePath", textOrNull(item.sourcePath)},
                       {"ocrText", compact(item.ocrText)},
                       {"sourceText", compact(item.sourceText)},
                       {"translatedText", compact(item.translatedText)},
                       {"colors", item.colors ? encodeColorSamples(*item.colors) : Json()},
                       {"steps", std::move(steps)}});
}

}  // namespace

AiAgentBatchArguments decodeBatchArguments(const Json& arguments) {
  const Json* items = common::arrayOf(arguments, "items");
  const Json* steps = common::arrayOf(arguments, "steps");
  if (!isListOfMaps(items) || !isListOfMaps(steps) || items->empty() || items->size() > kMaxItems || steps->empty()) {
    throw AiAgentToolFailure(QStringLiteral("invalidArguments"), QStringLiteral("items 和 steps 必须是非空对象数组，items 最多 50 项"));
  }
  AiAgentBatchArguments decoded;
  for (const Json& item : *items) decoded.items.push_back(itemOf(item));
  for (const Json& step : *steps) decoded.steps.push_back(stepOf(step));
  const auto stopOnError = arguments.find("stopOnError");
  decoded.stopOnError = !(stopOnError != arguments.end() && stopOnError->is_boolean() && !stopOnError->get<bool>());
  return decoded;
}

Json encodeBatchReport(const AiAgentBatchReport& report) {
  Json items = Json::array();
  for (const AiAgentBatchItemReport& item : report.items) items.push_back(itemEntry(item));
  const bool ok = report.failed == 0;
  return Json::object({{"ok", ok},
                       {"code", ok ? Json() : Json("batchPartialFailure")},
                       {"total", report.total},
                       {"completed", report.total - report.failed},
                       {"failed", report.failed},
                       {"items", std::move(items)}});
}

}  // namespace app
