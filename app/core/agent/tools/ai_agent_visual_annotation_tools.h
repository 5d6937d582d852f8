#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "common/json.h"

namespace app {

// The annotation editor's commands, each answered with the editor's reply map.
class AiAgentVisualAnnotationService {
 public:
  virtual ~AiAgentVisualAnnotationService() = default;
  virtual QCoro::Task<common::Json> open(QString imagePath) = 0;
  virtual QCoro::Task<common::Json> inspect() = 0;
  virtual QCoro::Task<common::Json> openHistory(QString recordId) = 0;
  virtual QCoro::Task<common::Json> addMark(common::Json arguments) = 0;
  virtual QCoro::Task<common::Json> setSequence(common::Json arguments) = 0;
  virtual QCoro::Task<common::Json> updateText(common::Json arguments) = 0;
  virtual QCoro::Task<common::Json> saveHistory(QString imagePath) = 0;
  virtual QCoro::Task<common::Json> selectTool(QString tool) = 0;
  virtual QCoro::Task<common::Json> setColor(QString color) = 0;
  virtual QCoro::Task<common::Json> exportImage(std::optional<QString> outputPath, bool overwrite) = 0;
};

class AiAgentVisualAnnotationServiceAdapter final : public AiAgentVisualAnnotationService {
 public:
  using Text = std::function<QCoro::Task<common::Json>(QString)>;
  using Map = std::function<QCoro::Task<common::Json>(common::Json)>;
  struct Functions {
    Text open;
    std::function<QCoro::Task<common::Json>()> inspect;
    Text openHistory;
    Map addMark;
    Map setSequence;
    Map updateText;
    Text saveHistory;
    Text selectTool;
    Text setColor;
    std::function<QCoro::Task<common::Json>(std::optional<QString>, bool)> exportImage;
  };
  explicit AiAgentVisualAnnotationServiceAdapter(Functions functions) : f_(std::move(functions)) {}

  QCoro::Task<common::Json> open(QString imagePath) override { return f_.open(std::move(imagePath)); }
  QCoro::Task<common::Json> inspect() override { return f_.inspect(); }
  QCoro::Task<common::Json> openHistory(QString recordId) override { return f_.openHistory(std::move(recordId)); }
  QCoro::Task<common::Json> addMark(common::Json arguments) override { return f_.addMark(std::move(arguments)); }
  QCoro::Task<common::Json> setSequence(common::Json arguments) override { return f_.setSequence(std::move(arguments)); }
  QCoro::Task<common::Json> updateText(common::Json arguments) override { return f_.updateText(std::move(arguments)); }
  QCoro::Task<common::Json> saveHistory(QString imagePath) override { return f_.saveHistory(std::move(imagePath)); }
  QCoro::Task<common::Json> selectTool(QString tool) override { return f_.selectTool(std::move(tool)); }
  QCoro::Task<common::Json> setColor(QString color) override { return f_.setColor(std::move(color)); }
  QCoro::Task<common::Json> exportImage(std::optional<QString> outputPath, bool overwrite) override {
    return f_.exportImage(std::move(outputPath), overwrite);
  }

 private:
  Functions f_;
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
