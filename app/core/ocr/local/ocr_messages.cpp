#include "app/core/ocr/local/ocr_messages.h"

#include <map>

#include "app/core/foundation/foundation_message_names.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/messaging/model_action_messages.h"
#include "app/core/ocr/ocr_message_names.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"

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

[[noreturn]] void fail(const char* code) { throw ChannelError(QString::fromLatin1(code), QString()); }

// The model id of a model message: non-blank text, else "OCR_BAD_MODEL_ID".
QString modelIdOf(const std::optional<QString>& id) {
  if (!id) fail("OCR_BAD_MODEL_ID");
  return *id;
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

QCoro::Task<void> sendOcrStatusChanged(const MessageBroadcast& broadcast, const OcrStatusChange& c) {
  Json payload = {{"selectionId", c.selectionId}, {"pipelineId", c.pipelineId.toStdString()}, {"status", c.status},
                  {"downloadState", c.downloadState}, {"installed", c.installed}, {"progress", c.progress},
                  {"remainingSeconds", c.remainingSeconds}, {"errorCode", c.errorCode}, {"errorMessage", c.errorMessage},
                  {"models", c.models}};
  return broadcast(kOcrStatusChanged, std::move(payload), DesktopWindowKind::ocr, "status");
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
  QCoro::Task<Json> recognize(Json payload) override { return answerOcrRecognize(service_, std::move(payload)); }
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
  registry.add(kOcrRecognizeRequested,
               [target](MessageContext call) { return target->recognize(std::move(call.payload)); });
  registry.add(kOcrCancelRequested, [target](MessageContext call) -> QCoro::Task<Json> {
    const auto id = common::nonEmptyText(call.payload, "requestId");
    if (!id) fail("OCR_BAD_REQUEST_ID");
    co_await target->cancel(*id);
    co_return Json{{"cancelled", true}};
  });
  registry.add(kOcrPipelinesRequested, [target](MessageContext) -> QCoro::Task<Json> {
    Json pipelines = co_await target->pipelines();
    co_return Json{{"pipelines", std::move(pipelines)}};
  });
  registry.add(kOcrModelsRequested, [target](MessageContext) -> QCoro::Task<Json> {
    Json cards = co_await target->models();
    co_return Json{{"models", std::move(cards)}};
  });
  const auto modelMessage = [](ModelActionMessage::Action action, bool awaitCompletion) {
    return modelActionHandler({.action = std::move(action),
                               .idKey = "pipelineId",
                               .badIdCode = "OCR_BAD_MODEL_ID",
                               .logTag = "ocr-model-action",
                               .awaitCompletion = awaitCompletion});
  };
  const ModelActionMessage::Action install = [target](QString id) { return target->installModel(std::move(id)); };
  registry.add(kOcrModelDownloadRequested, modelMessage(install, false));
  registry.add(kOcrModelRetryRequested, modelMessage(install, false));
  registry.add(kOcrModelCancelRequested,
               modelMessage([target](QString id) { return target->cancelModel(std::move(id)); }, false));
  registry.add(kOcrModelUninstallRequested,
               modelMessage([target](QString id) { return target->uninstallModel(std::move(id)); }, true));
  registry.add(kOcrModelSelectRequested, [target](MessageContext call) -> QCoro::Task<Json> {
    const QString id = modelIdOf(common::nonBlankText(call.payload, "selectionId"));
    co_await target->selectModel(id);
    co_return Json{{"ok", true}};
  });
}

}  // namespace app
