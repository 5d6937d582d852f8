#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_visual_annotation_tools.h"
#include "common/json.h"

namespace app {

// The annotation editor's commands over the functions of the window that supplies them; their
// reply maps are read here.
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

  QCoro::Task<AiAgentWindowAnswer> open(QString imagePath) override;
  QCoro::Task<AiAgentWindowAnswer> inspect() override;
  QCoro::Task<AiAgentWindowAnswer> openHistory(QString recordId) override;
  QCoro::Task<AiAgentWindowAnswer> addMark(AiAgentAnnotationEdit edit) override;
  QCoro::Task<AiAgentWindowAnswer> setSequence(AiAgentAnnotationEdit edit) override;
  QCoro::Task<AiAgentWindowAnswer> updateText(AiAgentAnnotationEdit edit) override;
  QCoro::Task<AiAgentWindowAnswer> saveHistory(QString imagePath) override;
  QCoro::Task<AiAgentWindowAnswer> selectTool(QString tool) override;
  QCoro::Task<AiAgentWindowAnswer> setColor(QString color) override;
  QCoro::Task<AiAgentWindowAnswer> exportImage(std::optional<QString> outputPath, bool overwrite) override;

 private:
  Functions f_;
};

// The mark types annotation.addMark knows and the longest text a mark takes.
inline constexpr const char* kAnnotationMarkTypes[] = {"rect", "ellipse", "arrow", "polyline", "pen",
                                                       "text", "sticky", "mask", "blur"};
inline constexpr int kAnnotationMaxTextLength = 10000;

// The annotation tools' arguments. The checks answer the text the model is told of the first
// fault, none when the arguments pass.
std::optional<QString> missingAnnotationText(const common::Json& arguments, const std::vector<const char*>& keys,
                                             const char* message);
std::optional<QString> checkAnnotationMark(const common::Json& arguments);
std::optional<QString> checkAnnotationTextUpdate(const common::Json& arguments);
// The plain arguments of the editor's commands, texts trimmed (empty when not given).
struct AiAgentAnnotationArguments {
  QString imagePath;
  QString recordId;
  QString tool;
  QString color;
  std::optional<QString> outputPath;  // none when blank
  bool overwrite = false;
};
AiAgentAnnotationArguments decodeAnnotationArguments(const common::Json& arguments);
AiAgentAnnotationEdit annotationEdit(const common::Json& arguments);

// The editor's answer as the result: its image becomes the attachment; not ok when the answer
// refuses or, for a tool that must produce an image, names none.
AiAgentToolResult editorAnswerResult(const AiAgentToolCall& call, AiAgentWindowAnswer answer, bool needsImage);

}  // namespace app
