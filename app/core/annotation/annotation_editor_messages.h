#pragma once
// The typed halves of the annotation editor's messages, and their codecs.

#include <QRgb>
#include <QString>

#include <optional>

#include "app/core/annotation/mark_enums.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

// "annotationEditor.loadImage": the editor takes this transfer and must then show its image (and,
// when asked, this history record).
struct AnnotationLoadImageRequest {
  std::optional<ToolTransfer> transfer;  // none: "transfer" does not read as one (the editor refuses it)
  std::optional<QString> expectedRecordId;
  // "expectedRecordId" was neither text nor null: no record matches it.
  bool expectsUnnamedRecord = false;
};

// "annotationEditor.openHistory": loads this history record into the editor.
struct AnnotationOpenHistoryRequest {
  QString recordId;
};

// "annotationEditor.selectTool": the tool by a mark type's exact name.
struct AnnotationSelectToolRequest {
  QString name;                 // as sent, so that a name the editor refuses goes out as it was given
  std::optional<MarkType> tool; // none: the name is no mark type's
  static AnnotationSelectToolRequest named(QString name);
};

// "annotationEditor.setColor": "#RRGGBB" or "#RRGGBBAA", the "#" optional and blanks around allowed.
struct AnnotationSetColorRequest {
  QString text;               // as sent
  std::optional<QRgb> color;  // none: the text is no such colour
  static AnnotationSetColorRequest of(QString text);
};

// "annotationEditor.addMark", "setSequence", "updateText": the agent's tool arguments as its model
// gave them. The editor checks them against its image and marks, in one fixed order whose first
// failed check names the refusal, so they are read there (annotation_editor_agent_codec).
struct AnnotationAgentArguments {
  common::Json arguments;
};

// "annotationEditor.saveHistory": the image the agent expects the editor to hold.
struct AnnotationSaveHistoryRequest {
  QString imagePath;  // empty when it is no text
};

// "annotationEditor.exportRequested".
struct AnnotationExportRequest {
  std::optional<QString> outputPath;  // none: the editor's own name
  bool overwrite = false;             // only the literal true overwrites
};

// Every editor command's answer: the result map the agent hands its model as it came, {"ok": true,
// ...} or the refusal {"ok": false, "code", "error", ...}. An answer that is no map reads as
// {"ok": false, "code": "badResponse"}: it says nothing of the edit and must not read as done.
struct AnnotationEditorAnswer {
  common::Json map;
  bool ok() const;
  // The text under `key`, none when absent, empty or no text.
  std::optional<QString> text(const char* key) const;
};

AnnotationLoadImageRequest decodeAnnotationLoadImageRequest(const common::Json& payload);
common::Json encodeAnnotationLoadImageRequest(const AnnotationLoadImageRequest& request);
// A record id that is no text reads as empty (the answering side refuses it).
AnnotationOpenHistoryRequest decodeAnnotationOpenHistoryRequest(const common::Json& payload);
common::Json encodeAnnotationOpenHistoryRequest(const AnnotationOpenHistoryRequest& request);
AnnotationSelectToolRequest decodeAnnotationSelectToolRequest(const common::Json& payload);
common::Json encodeAnnotationSelectToolRequest(const AnnotationSelectToolRequest& request);
AnnotationSetColorRequest decodeAnnotationSetColorRequest(const common::Json& payload);
common::Json encodeAnnotationSetColorRequest(const AnnotationSetColorRequest& request);
AnnotationAgentArguments decodeAnnotationAgentArguments(const common::Json& payload);
common::Json encodeAnnotationAgentArguments(const AnnotationAgentArguments& request);
AnnotationSaveHistoryRequest decodeAnnotationSaveHistoryRequest(const common::Json& payload);
common::Json encodeAnnotationSaveHistoryRequest(const AnnotationSaveHistoryRequest& request);
AnnotationExportRequest decodeAnnotationExportRequest(const common::Json& payload);
common::Json encodeAnnotationExportRequest(const AnnotationExportRequest& request);
AnnotationEditorAnswer decodeAnnotationEditorAnswer(const common::Json& reply);
common::Json encodeAnnotationEditorAnswer(const AnnotationEditorAnswer& answer);

}  // namespace app
