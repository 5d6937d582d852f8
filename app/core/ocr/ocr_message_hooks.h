#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/ocr/ocr_model_catalog.h"
#include "app/core/tool_windows/tool_window_coordinator.h"
#include "common/json.h"

namespace app {

class OcrInferenceService;
class OcrModelSettings;
class Prefs;
struct ToolWindowServiceHooks;

// Sends one "ocr.statusChanged" to the tool-group windows that hold an OCR tab.
using OcrStatusBroadcast = std::function<QCoro::Task<void>(OcrStatusChange change)>;

// The broadcast after a model selection: only the selection and pipeline ids are set.
OcrStatusChange ocrSelectionStatusChange(OcrModelChoice choice);

// One model card per OCR model choice in catalog order: the model's status row with the card keys
// on top.
QCoro::Task<common::Json> ocrModelsStatus(OcrModelSettings& models, Prefs& prefs);

// Stores the choice in "settings.ocrModel" and broadcasts it; fails "未知 OCR 模型" for an
// unknown selection id.
QCoro::Task<void> selectOcrModel(Prefs& prefs, OcrStatusBroadcast broadcast, QString selectionId);

// The main window's OCR hooks once the OCR service exists: recognition, cancellation, pipelines,
// the model list, the model actions (download, retry, cancel, uninstall) and the model choice.
void installOcrServiceHooks(ToolWindowServiceHooks& hooks, OcrInferenceService& service, OcrModelSettings& models,
                            Prefs& prefs, OcrStatusBroadcast broadcast);

}  // namespace app
