#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/broadcast_messages.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/foundation/values/ocr_status_change.h"
#include "app/core/ocr/messages/ocr_call_messages.h"
#include "common/json.h"

namespace app {

class MessageRegistry;
class OcrInferenceService;
class Prefs;

// Sends one "ocr.statusChanged" to the tool-group windows that hold an OCR tab.
using OcrStatusBroadcast = std::function<QCoro::Task<void>(OcrStatusChange change)>;

// Sends `change` through the main window's broadcast to the OCR tabs: every field in its order,
// null where it is unset.
QCoro::Task<void> sendOcrStatusChanged(const MessageBroadcast& broadcast, const OcrStatusChange& change);

// The broadcast after a model selection: only the selection and pipeline ids are set.
OcrStatusChange ocrSelectionStatusChange(OcrModelChoice choice);

struct OcrPipelineStatus;

// A model row as its status map: {"id", "modelId", "pipelineId", "status", "installed",
// "downloadState", "progress", "remainingSeconds", "errorCode", "errorMessage"}.
common::Json encodeOcrModelRow(const OcrModelSettings::Row& row);
common::Json encodeOcrModelRows(const std::vector<OcrModelSettings::Row>& rows);

// The pipelines reply: [{"id", "installed", "version", "error"}, ...].
common::Json encodeOcrPipelines(const std::vector<OcrPipelineStatus>& pipelines);

// One model card per OCR model choice in catalog order: the model's status row with the card keys
// on top.
QCoro::Task<common::Json> ocrModelsStatus(OcrModelSettings& models, Prefs& prefs);

// Stores the choice in "settings.ocrModel" and broadcasts it; fails "未知 OCR 模型" for an
// unknown selection id.
QCoro::Task<void> selectOcrModel(Prefs& prefs, OcrStatusBroadcast broadcast, QString selectionId);

// The main window's OCR messages: recognition, cancellation, pipelines, the model list, the model
// actions (download, retry, cancel, uninstall; started in the background but uninstall) and the
// model choice. Reserved when the main window starts: each answers "OCR_SERVICE_UNAVAILABLE" (the
// model messages "OCR_MODEL_SERVICE_UNAVAILABLE") until the OCR service registers them.
void reserveOcrMessages(MessageRegistry& registry);

// What the OCR messages reach: the OCR service and its model rows in the main window.
class OcrMessageTarget {
 public:
  virtual ~OcrMessageTarget() = default;
  virtual QCoro::Task<OcrRecognizeAnswer> recognize(OcrRecognizeRequest request) = 0;
  virtual QCoro::Task<void> cancel(QString requestId) = 0;
  virtual QCoro::Task<common::Json> pipelines() = 0;               // a list
  virtual QCoro::Task<common::Json> models() = 0;                  // the model cards
  virtual QCoro::Task<void> installModel(QString pipelineId) = 0;  // download and retry
  virtual QCoro::Task<void> cancelModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> uninstallModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> selectModel(QString selectionId) = 0;
};

// The target over the started service, its model rows and the stored choice.
std::shared_ptr<OcrMessageTarget> ocrMessageTarget(OcrInferenceService& service, OcrModelSettings& models, Prefs& prefs,
                                                   OcrStatusBroadcast broadcast);
void registerOcrMessages(MessageRegistry& registry, std::shared_ptr<OcrMessageTarget> target);

}  // namespace app
