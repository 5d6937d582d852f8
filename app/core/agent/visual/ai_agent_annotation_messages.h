#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "common/json.h"

namespace app {

// The annotation editor's messages as the agent of a group window sends them through the main
// window. Each answers with the editor's reply map as it came; a reply that is no map reads as
// {"ok": false, "code": "badResponse"}.
class AiAgentAnnotationMessages {
 public:
  explicit AiAgentAnnotationMessages(MainWindowInvoke invokeMain) : invokeMain_(std::move(invokeMain)) {}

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
  QCoro::Task<common::Json> call(MessageName method, common::Json payload);

  MainWindowInvoke invokeMain_;
};

}  // namespace app
