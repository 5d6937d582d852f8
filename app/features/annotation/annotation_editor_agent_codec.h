#pragma once

#include <qcoro/qcorotask.h>

#include "app/features/annotation/annotation_command_failure.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_agent_types.h"
#include "app/features/annotation/annotation_editor_state.h"
#include "common/json.h"

namespace app {

// The agent's editor commands ("annotationEditor.addMark", "updateText", "setSequence", "inspect", ...):
// payloads in image pixels, checked against the editor's image in a fixed order, the first failed
// check refusing the command with its code and message.

// Each throws AnnotationCommandFailure for the first check the payload fails.
AgentMarkRequest agentMarkRequestOf(const common::Json& payload, const AnnotationEditorState& state);
AgentTextRequest agentTextRequestOf(const common::Json& payload, const AnnotationEditorState& state);
AgentSequenceRequest agentSequenceRequestOf(const common::Json& payload, const AnnotationEditorState& state);

// {"ok": false, "code", "error"} and the failure's details.
common::Json annotationRefusalJson(const AnnotationCommandFailure& failure);

// The commands' replies: the command run on the controller, or its refusal.
common::Json addAgentMarkReply(AnnotationEditorController& controller, const common::Json& payload);
common::Json updateAgentTextReply(AnnotationEditorController& controller, const common::Json& payload);
common::Json setAgentSequenceReply(AnnotationEditorController& controller, const common::Json& payload);
common::Json inspectAgentStateReply(const AnnotationEditorState& state);
// "annotationEditor.exportRequested": the written file and its checks, or the refusal.
QCoro::Task<common::Json> exportImageReply(AnnotationEditorExportService& exporter, std::optional<QString> outputName,
                                           bool overwrite, AnnotationEditorState state);
// {"reusedTransfer": true}, the replaced work ("previousImagePath", "previousMarkCount",
// "previousSavedToHistory", "previousHistory"), or {} when the transfer brought nothing to take.
common::Json transferPreservationJson(const TransferPreservation& preservation);
// The save's reply (null when the editor went away); a failure to store passes through.
QCoro::Task<common::Json> saveAgentHistoryReply(AnnotationEditorController& controller, QString imagePath,
                                                AnnotationHistorySave save, bool explicitSave = true);

}  // namespace app
