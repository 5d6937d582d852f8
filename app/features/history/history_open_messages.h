#pragma once

#include "common/clock.h"

namespace app {

class HistoryService;
class MessageRegistry;

// "history.openRequested" {"recordId"} reopens a record in the tool that made it (through
// "toolWindow.openTarget") and answers {"opened": true, "target", "recordId"};
// "annotationEditor.openHistory" {"recordId"} loads an annotation record into the editor (through
// "annotationEditor.loadImage") and answers the editor's reply, or fails
// "ANNOTATION_HISTORY_INVALID" for a record that does not reopen there. Both forward within
// `registry`, which must answer those two names.
void registerHistoryOpenMessages(MessageRegistry& registry, HistoryService& service,
                                 const common::Clock& clock = common::systemClock());

}  // namespace app
