#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/annotation_messages.h"
#include "app/core/foundation/messaging/message_line.h"
#include "common/json.h"

namespace app {

// The annotation editor's messages as the agent of a group window sends them through the main
// window. Each answers with the editor's reply map as it came; a reply that is no map reads as
// {"ok": false, "code": "badResponse"}.
class AiAgentAnnotationMessages {
 public:
  explicit AiAgentAnnotationMessages(MainWindowInvoke invokeMain)
      : editor_(MessageLine(std::move(invokeMain), DesktopWindowKind::annotationEditor)) {}

  // Fails unless the editor confirms that it loaded this very image.
  QCoro::Task<common::Json> openInAnnotationEditor(QString imagePath);
  QCoro::Task<common::Json> inspectAnnotation();
  QCoro::Task<common::Json> openAnnotationHistory(QString recordId);
  // The tool's arguments go to the editor as they are.
  QCoro::Task<common::Json> addAnnotationMark(common::Json arguments);
  QCoro::Task<common::Json> setAnnotationSequence(common::Json arguments);
  QCoro::Task<common::Json> updateAnnotationText(common::Json arguments);
  QCoro::Task<common::Json> saveAnnotationHistory(QString imagePath);
  QCoro::Task<common::Json> selectAnnotationTool(QString tool);
  QCoro::Task<common::Json> setAnnotationColor(QString color);
  QCoro::Task<common::Json> exportAnnotation(std::optional<QString> outputPath, bool overwrite);

 private:
  // The editor's answer map.
  template <class Request>
  QCoro::Task<common::Json> send(const Message<Request, AnnotationEditorAnswer>& message, Request request) const;

  MessageLine editor_;
};

}  // namespace app
