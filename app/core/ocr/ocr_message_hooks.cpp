#include "app/core/ocr/ocr_message_hooks.h"

#include <map>

#include "app/core/ocr/ocr_inference_service.h"
#include "app/core/ocr/ocr_model_settings.h"
#include "app/core/ocr/ocr_recognize_message.h"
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

}  // namespace

OcrStatusChange ocrSelectionStatusChange(OcrModelChoice choice) {
  OcrStatusChange change;
  change.selectionId = selectionId(choice).toStdString();
  change.pipelineId = pipelineId(choice);
  return change;
}

QCoro::Task<Json> ocrModelsStatus(OcrModelSettings& models, Prefs& prefs) {
  QString key = QString::fromLatin1(kModelPreference);
  const std::optional<QString> stored = co_await prefs.getString(std::move(key));
  const QString chosen = stored.value_or(QStringLiteral("standard"));
  const Json snapshot = co_await models.snapshot();
  std::map<std::string, Json> rows;
  for (const Json& row : snapshot) rows[row["id"].get<std::string>()] = row;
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

void installOcrServiceHooks(ToolWindowServiceHooks& hooks, OcrInferenceService& service, OcrModelSettings& models,
                            Prefs& prefs, OcrStatusBroadcast broadcast) {
  OcrInferenceService* ocr = &service;
  OcrModelSettings* rows = &models;
  Prefs* store = &prefs;
  hooks.ocrRecognizeHandler = [ocr](Json payload) { return answerOcrRecognize(*ocr, std::move(payload)); };
  hooks.ocrCancelHandler = [ocr](QString requestId) { return ocr->cancel(std::move(requestId)); };
  hooks.ocrPipelinesHandler = [ocr] { return ocr->pipelines(); };
  hooks.ocrModelsStatusSource = [rows, store] { return ocrModelsStatus(*rows, *store); };
  hooks.ocrModelDownloadHandler = [rows](QString id) { return rows->install(std::move(id)); };
  hooks.ocrModelRetryHandler = [rows](QString id) { return rows->install(std::move(id)); };
  hooks.ocrModelCancelHandler = [rows](QString id) { return rows->cancel(std::move(id)); };
  hooks.ocrModelUninstallHandler = [rows](QString id) { return rows->uninstall(std::move(id)); };
  hooks.ocrModelSelectHandler = [store, broadcast = std::move(broadcast)](QString selection) {
    return selectOcrModel(*store, broadcast, std::move(selection));
  };
}

}  // namespace app
