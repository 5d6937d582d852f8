#include "app/core/ocr/local/ocr_messages.h"

#include <map>

#include "app/core/foundation/messaging/model_action_messages.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/ocr/ocr_messages.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/foundation/storage/prefs.h"

namespace app {

using common::Json;

namespace {

const char* kModelPreference = "settings.ocrModel";

constexpr MessageName kServiceMessages[] = {kOcrRecognizeRequested, kOcrCancelRequested, kOcrPipelinesRequested,
                                           kOcrModelsRequested};
constexpr MessageName kModelMessages[] = {kOcrModelDownloadRequested, kOcrModelCancelRequested, kOcrModelRetryRequested,
                                         kOcrModelUninstallRequested, kOcrModelSelectRequested};

Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

const char* downloadStateOf(OcrModelSettings::Status status) {
  using Status = OcrModelSettings::Status;
  switch (status) {
    case Status::downloading:
    case Status::finalizing: return "downloading";
    case Status::uninstalling: return "uninstalling";
    case Status::failed: return "failed";
    case Status::installed: return "installed";
    case Status::notInstalled: return "notInstalled";
  }
  return "notInstalled";
}

const char* metadataOf(OcrModelChoice choice) {
  switch (choice) {
    case OcrModelChoice::standard: return "本地模型 · 速度优先";
    case OcrModelChoice::chineseEnhanced: return "本地模型 · 中文复杂文本";
    case OcrModelChoice::highAccuracy: return "本地模型 · 精度与速度平衡";
  }
  return "";
}

}  // namespace

Json encodeOcrModelRow(const OcrModelSettings::Row& row) {
  const std::string id = row.id.toStdString();
  return Json{{"id", id},
              {"modelId", id},
              {"pipelineId", id},
              {"status", ocrModelStatusName(row.status)},
              {"installed", row.installed()},
              {"downloadState", downloadStateOf(row.status)},
              {"progress", row.progress},
              {"remainingSeconds", row.remainingSeconds},
              {"errorCode", optionalText(row.errorCode)},
              {"errorMessage", optionalText(row.errorMessage)}};
}

Json encodeOcrModelRows(const std::vector<OcrModelSettings::Row>& rows) {
  Json list = Json::array();
  for (const OcrModelSettings::Row& entry : rows) list.push_back(encodeOcrModelRow(entry));
  return list;
}

Json encodeOcrPipelines(const std::vector<OcrPipelineStatus>& pipelines) {
  Json list = Json::array();
  for (const OcrPipelineStatus& status : pipelines)
    list.push_back({{"id", status.id.toStdString()},
                    {"installed", status.installed},
                    {"version", optionalText(status.version)},
                    {"error", optionalText(status.error)}});
  return list;
}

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
  const Json snapshot = encodeOcrModelRows(co_await models.snapshot());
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

QCoro::Task<void> sendOcrStatusChanged(const MessageBroadcast& broadcast, const OcrStatusChange& change) {
  return broadcast(kOcrStatus.name, kOcrStatus.request.encode(change), DesktopWindowKind::ocr, "status");
}

void reserveOcrMessages(MessageRegistry& registry) {
  for (MessageName name : kServiceMessages) registry.reserve(name, MessageRegistry::failWith("OCR_SERVICE_UNAVAILABLE"));
  for (MessageName name : kModelMessages) registry.reserve(name, MessageRegistry::failWith("OCR_MODEL_SERVICE_UNAVAILABLE"));
}

namespace {

class ServiceTarget : public OcrMessageTarget {
 public:
  ServiceTarget(OcrInferenceService& service, OcrModelSettings& models, Prefs& prefs, OcrStatusBroadcast broadcast)
      : service_(service), models_(models), prefs_(prefs), broadcast_(std::move(broadcast)) {}
  QCoro::Task<OcrRecognizeAnswer> recognize(OcrRecognizeRequest request) override {
    return answerOcrRecognize(service_, std::move(request));
  }
  QCoro::Task<void> cancel(QString requestId) override { return service_.cancel(std::move(requestId)); }
  QCoro::Task<Json> pipelines() override { co_return encodeOcrPipelines(co_await service_.pipelines()); }
  QCoro::Task<Json> models() override { return ocrModelsStatus(models_, prefs_); }
  QCoro::Task<void> installModel(QString id) override { return models_.install(std::move(id)); }
  QCoro::Task<void> cancelModel(QString id) override { return models_.cancel(std::move(id)); }
  QCoro::Task<void> uninstallModel(QString id) override { return models_.uninstallForRequest(std::move(id)); }
  QCoro::Task<void> selectModel(QString id) override { return selectOcrModel(prefs_, broadcast_, std::move(id)); }

 private:
  OcrInferenceService& service_;
  OcrModelSettings& models_;
  Prefs& prefs_;
  OcrStatusBroadcast broadcast_;
};

}  // namespace

std::shared_ptr<OcrMessageTarget> ocrMessageTarget(OcrInferenceService& service, OcrModelSettings& models, Prefs& prefs,
                                                   OcrStatusBroadcast broadcast) {
  return std::make_shared<ServiceTarget>(service, models, prefs, std::move(broadcast));
}

void registerOcrMessages(MessageRegistry& registry, std::shared_ptr<OcrMessageTarget> target) {
  registry.add(kOcrRecognize, [target](OcrRecognizeRequest request) { return target->recognize(std::move(request)); });
  registry.add(kOcrCancel, [target](OcrCancelRequest request) -> QCoro::Task<OcrCancelReply> {
    co_await target->cancel(std::move(request.requestId));
    co_return OcrCancelReply{};
  });
  registry.add(kOcrPipelines, [target]() -> QCoro::Task<OcrModelStatusList> {
    Json pipelines = co_await target->pipelines();
    co_return decodeOcrPipelinesReply(Json{{"pipelines", std::move(pipelines)}});
  });
  registry.add(kOcrModels, [target]() -> QCoro::Task<OcrModelStatusList> {
    Json cards = co_await target->models();
    co_return decodeOcrModelsReply(Json{{"models", std::move(cards)}});
  });
  const auto modelMessage = [&registry](const Message<OcrModelRequest, OcrModelAccepted>& message,
                                        ModelActionMessage::Action action, bool awaitCompletion) {
    ModelActionMessage model{.action = std::move(action),
                             .idKey = "pipelineId",
                             .badIdCode = "OCR_BAD_MODEL_ID",
                             .logTag = "ocr-model-action",
                             .awaitCompletion = awaitCompletion};
    registry.add(message, [model](OcrModelRequest request) -> QCoro::Task<OcrModelAccepted> {
      co_await runModelAction(model, std::move(request.pipelineId));
      co_return OcrModelAccepted{};
    });
  };
  const ModelActionMessage::Action install = [target](QString id) { return target->installModel(std::move(id)); };
  modelMessage(kOcrModelDownload, install, false);
  modelMessage(kOcrModelRetry, install, false);
  modelMessage(kOcrModelCancel, [target](QString id) { return target->cancelModel(std::move(id)); }, false);
  modelMessage(kOcrModelUninstall, [target](QString id) { return target->uninstallModel(std::move(id)); }, true);
  registry.add(kOcrModelSelect, [target](OcrModelSelectRequest request) -> QCoro::Task<OcrModelSelectReply> {
    co_await target->selectModel(std::move(request.selectionId));
    co_return OcrModelSelectReply{};
  });
}

}  // namespace app
