#include "app/core/ocr/ocr_message_hooks.h"

#include <map>

#include "app/core/ocr/ocr_inference_service.h"
#include "app/core/storage/prefs.h"
#include "app/core/tool_windows/tool_window_service_hooks.h"

namespace app {

using common::Json;

namespace {

const char* kModelPreference = "settings.ocrModel";

const char* metadataOf(OcrModelChoice choice) {
  switch (choice) {
    case OcrModelChoice::standard: return "本地模型 · 速度优先";
    case OcrModelChoice::chineseEnhanced: return "本地模型 · 中文复杂文本";
    case OcrModelChoice::highAccuracy: return "本地模型 · 精度与速度平衡";
  }
  return "";
}

// A status row of the model settings' form, from one entry of the service's pipeline list.
Json statusRow(const Json& pipeline) {
  const Json id = pipeline.value("id", Json());
  const bool installed = pipeline.value("installed", Json()) == Json(true);
  const Json error = pipeline.value("error", Json());
  const char* state = installed ? "installed" : "notInstalled";
  return Json{{"id", id},
              {"modelId", id},
              {"pipelineId", id},
              {"status", state},
              {"installed", installed},
              {"downloadState", state},
              {"progress", installed ? 1.0 : 0.0},
              {"remainingSeconds", 0},
              {"errorCode", Json()},
              {"errorMessage", error.is_string() ? error : Json()}};
}

}  // namespace

OcrStatusChange ocrSelectionStatusChange(OcrModelChoice choice) {
  OcrStatusChange change;
  change.selectionId = selectionId(choice).toStdString();
  change.pipelineId = pipelineId(choice);
  return change;
}

QCoro::Task<Json> ocrModelsStatus(OcrInferenceService& service, Prefs& prefs) {
  QString key = QString::fromLatin1(kModelPreference);
  const std::optional<QString> stored = co_await prefs.getString(std::move(key));
  const QString chosen = stored.value_or(QStringLiteral("standard"));
  const Json pipelines = co_await service.pipelines();
  std::map<std::string, Json> rows;
  if (pipelines.is_array()) {
    for (const Json& pipeline : pipelines)
      if (pipeline.is_object() && pipeline.value("id", Json()).is_string())
        rows[pipeline["id"].get<std::string>()] = statusRow(pipeline);
  }
  Json cards = Json::array();
  for (OcrModelChoice choice : OcrModelCatalog::choices()) {
    const std::string pipeline = pipelineId(choice).toStdString();
    const auto row = rows.find(pipeline);
    Json card = row == rows.end() ? Json::object() : row->second;
    card["selectionId"] = selectionId(choice).toStdString();
    card["pipelineId"] = pipeline;
    card["id"] = pipeline;
    card["displayName"] = displayName(choice).toStdString();
    card["selected"] = selectionId(choice) == chosen;
    card["metadata"] = metadataOf(choice);
    cards.push_back(std::move(card));
  }
  co_return cards;
}

QCoro::Task<void> selectOcrModel(Prefs& prefs, OcrStatusBroadcast broadcast, QString selection) {
  const std::optional<OcrModelChoice> choice = OcrModelChoices::fromSelectionId(selection);
  if (!choice) throw std::runtime_error("未知 OCR 模型");
  QString key = QString::fromLatin1(kModelPreference);
  co_await prefs.setString(std::move(key), selection);
  if (!broadcast) co_return;
  OcrStatusChange change = ocrSelectionStatusChange(*choice);
  co_await broadcast(std::move(change));
}

void installOcrServiceHooks(ToolWindowServiceHooks& hooks, OcrInferenceService& service, Prefs& prefs,
                            OcrStatusBroadcast broadcast) {
  OcrInferenceService* ocr = &service;
  Prefs* store = &prefs;
  hooks.ocrRecognizeHandler = [ocr](Json payload) { return ocr->recognize(std::move(payload)); };
  hooks.ocrCancelHandler = [ocr](QString requestId) { return ocr->cancel(std::move(requestId)); };
  hooks.ocrPipelinesHandler = [ocr] { return ocr->pipelines(); };
  hooks.ocrModelsStatusSource = [ocr, store] { return ocrModelsStatus(*ocr, *store); };
  hooks.ocrModelSelectHandler = [store, broadcast = std::move(broadcast)](QString selection) {
    return selectOcrModel(*store, broadcast, std::move(selection));
  };
}

}  // namespace app
