#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_window_answer.h"
#include "common/json.h"

namespace app {

// An edit of a mark as the model asked for it, once checked: the editor is given it as it came.
struct AiAgentAnnotationEdit {
  common::Json arguments;
};

// The annotation editor's commands, each answered with the editor's reply.
class AiAgentVisualAnnotationService {
 public:
  virtual ~AiAgentVisualAnnotationService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> open(QString imagePath) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> inspect() = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> openHistory(QString recordId) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> addMark(AiAgentAnnotationEdit edit) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> setSequence(AiAgentAnnotationEdit edit) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> updateText(AiAgentAnnotationEdit edit) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> saveHistory(QString imagePath) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> selectTool(QString tool) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> setColor(QString color) = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> exportImage(std::optional<QString> outputPath, bool overwrite) = 0;
};

// The ten annotation.* tools, which drive the visible annotation editor.
class AiAgentVisualAnnotationTools {
 public:
  explicit AiAgentVisualAnnotationTools(std::shared_ptr<AiAgentVisualAnnotationService> service)
      : service_(std::move(service)) {}
  static std::vector<AiAgentToolDefinition> definitions();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentVisualAnnotationService> service_;
};

}  // namespace app
