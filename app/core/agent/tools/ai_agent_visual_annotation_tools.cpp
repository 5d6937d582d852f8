#include "app/core/agent/tools/ai_agent_visual_annotation_tools.h"

#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_visual_annotation_codec.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"
#include "app/core/history/history_errors.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/exception_text.h"

namespace app {

namespace {

using common::Json;
using Service = AiAgentVisualAnnotationService;

const char* const kTools[] = {"rect", "ellipse", "mask", "blur", "arrow", "polyline", "text", "sticky", "pen"};

Json namesOf(const auto& names) {
  Json list = Json::array();
  for (const char* name : names) list.push_back(name);
  return list;
}

Json number(std::optional<double> minimum = std::nullopt, const char* bound = "minimum", std::optional<double> maximum = std::nullopt) {
  Json schema = schemaOf("number");
  if (minimum) schema[bound] = *minimum;
  if (maximum) schema["maximum"] = *maximum;
  return schema;
}

Json boundsSchema() {
  return Json::object({{"x", number(0.0)}, {"y", number(0.0)}, {"width", number(0.0, "exclusiveMinimum")},
                       {"height", number(0.0, "exclusiveMinimum")}});
}

Json addMarkParameters() {
  Json properties = Json::object({{"imagePath", schemaOf("string")},
                                  {"type", Json::object({{"type", "string"}, {"enum", namesOf(kAnnotationMarkTypes)}})}});
  properties.update(boundsSchema());
  properties["color"] = schemaOf("string", "可选 #RRGGBB；红框使用 #FF0000");
  properties["textColor"] = schemaOf("string", "可选文字颜色 #RRGGBB");
  properties["text"] = Json::object({{"type", "string"}, {"maxLength", kAnnotationMaxTextLength}});
  properties["targetBounds"] = Json::object(
      {{"type", "object"},
       {"description", "指向按钮或明确对象时提供真实识别的目标区域。points 最后一点须落在目标内部，通常离边缘至少4px；批注边界需包含终点。"
                       "不猜测目标坐标。"},
       {"properties", boundsSchema()},
       {"required", Json::array({"x", "y", "width", "height"})},
       {"additionalProperties", false}});
  Json point = objectSchema(Json::object({{"x", schemaOf("number")}, {"y", schemaOf("number")}}), Json::array({"x", "y"}));
  properties["points"] = Json::object({{"type", "array"}, {"minItems", 2}, {"maxItems", 4096}, {"items", point}});
  properties["filled"] = schemaOf("boolean");
  properties["strokeWidth"] = number(0.5, "minimum", 64.0);
  properties["fontSize"] = number(6.0, "minimum", 200.0);
  properties["mosaicSize"] = number(1.0, "minimum", 100.0);
  properties["blurRadius"] = number(1.0, "minimum", 100.0);
  properties["sequenceEnabled"] = schemaOf("boolean", "仅控制本次新增标记编号；省略则继承用户开关，不改用户设置");
  properties["privacy"] = schemaOf("boolean", "mask 隐私遮挡：true 使用现有不透明实心模式，不保留原文字残影");
  properties["arrowDirection"] = Json::object({{"type", "string"}, {"enum", Json::array({"start", "end", "both", "none"})}});
  properties["stickyBackgroundMode"] = Json::object({{"type", "string"}, {"enum", Json::array({"solid", "tint", "image"})}});
  return objectSchema(std::move(properties), Json::array({"imagePath", "type", "x", "y", "width", "height"}));
}

Json strings(std::initializer_list<const char*> keys) {
  Json properties = Json::object();
  for (const char* key : keys) properties[key] = schemaOf("string");
  return properties;
}

using Check = std::function<std::optional<QString>(const Json&)>;
using Run = std::function<QCoro::Task<AiAgentWindowAnswer>(Service&, const Json&)>;

Check needs(std::initializer_list<const char*> keys, const char* message) {
  return [required = std::vector<const char*>(keys), message](const Json& arguments) {
    return missingAnnotationText(arguments, required, message);
  };
}

struct AnnotationTool {
  AiAgentToolDefinition definition;
  Check check;
  Run run;
  const char* failureCode;
  bool needsImage = false;  // the answer must name the image it produced
};

bool isRevisionConflict(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HistoryRevisionConflict&) {
    return true;
  } catch (const ChannelError& e) {
    return e.code() == QLatin1String("HISTORY_REVISION_CONFLICT");
  } catch (...) {
    return false;
  }
}

class VisualAnnotationExecutor final : public AiAgentToolExecutor {
 public:
  VisualAnnotationExecutor(std::shared_ptr<Service> service, AnnotationTool tool)
      : service_(std::move(service)), tool_(std::move(tool)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    if (tool_.check) {
      if (const auto message = tool_.check(call.arguments)) co_return invalidToolArguments(call, *message);
    }
    AiAgentWindowAnswer answer;
    try {
      answer = co_await tool_.run(*service_, call.arguments);
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      const char* code = isRevisionConflict(failure) ? "HISTORY_REVISION_CONFLICT" : tool_.failureCode;
      co_return AiAgentToolResult::failure(call.id, call.name, QString::fromUtf8(code), common::exceptionText(failure));
    }
    co_return editorAnswerResult(call, std::move(answer), tool_.needsImage);
  }

 private:
  std::shared_ptr<Service> service_;
  AnnotationTool tool_;
};

AiAgentToolDefinition tool(const char* name, const char* description, Json parameters, AiAgentToolRisk risk) {
  return {name, description, std::move(parameters), risk, AiAgentCapability::annotation};
}

std::vector<AnnotationTool> annotationTools() {
  using R = AiAgentToolRisk;
  Json sequence = strings({"imagePath", "markId"});
  sequence["number"] = Json::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 999}});
  sequence["enabled"] = schemaOf("boolean", "false 删除该标记序号；true 或省略则按 number 设置");
  sequence["x"] = schemaOf("number");
  sequence["y"] = schemaOf("number");
  Json text = strings({"imagePath", "markId"});
  text["text"] = Json::object({{"type", "string"}, {"maxLength", kAnnotationMaxTextLength}});
  Json select = Json::object({{"tool", Json::object({{"type", "string"}, {"enum", namesOf(kTools)}})}});
  Json exported = Json::object({{"outputPath", schemaOf("string")}, {"overwrite", schemaOf("boolean")}});
  return {
      {tool("annotation.open",
            "打开原生标注编辑器并载入图片，换图前自动保存已有内容到历史；返回 previousImagePath、previousMarkCount、previousSavedToHistory "
            "和新图尺寸。markCount 仅指载入后的新图批注数量，不能据此推断原来没有内容。随后用 annotation.addMark 创建批注。",
            objectSchema(strings({"imagePath"}), Json::array({"imagePath"})), R::externalAction),
       needs({"imagePath"}, "imagePath 不能为空"),
       [](Service& s, const Json& a) { return s.open(decodeAnnotationArguments(a).imagePath); },
       "visualAnnotationOpenFailed", true},
      {tool("annotation.inspect",
            "读取当前批注图片、可编辑标记、序号开关和全部工具样式，不修改内容。创建前用于理解用户当前偏好；不把照片便签模板误认为底图改变。",
            objectSchema(Json::object()), R::readOnly),
       nullptr, [](Service& s, const Json&) { return s.inspect(); }, "visualAnnotationInspectFailed"},
      {tool("annotation.openHistory",
            "按 annotation.saveHistory 返回或 history.search 找到的 recordId 恢复原图和可编辑批注。换图前保护当前内容，返回编辑器实际 "
            "recordId、markCount、revision 和 pendingChanges。验证历史恢复必须调用此工具；annotation.open 仅载入原图，不能恢复历史标记。",
            objectSchema(strings({"recordId"}), Json::array({"recordId"})), R::externalAction),
       needs({"recordId"}, "recordId 不能为空"),
       [](Service& s, const Json& a) { return s.openHistory(decodeAnnotationArguments(a).recordId); },
       "visualAnnotationOpenHistoryFailed"},
      {tool("annotation.addMark",
            "创建原生可编辑批注。默认继承用户序号开关和当前工具样式，先用 annotation.inspect 查询。用户要求不编号时 sequenceEnabled=false；"
            "指定单向/普通折线时明确 arrowDirection=end/none；指定纯色便签时 stickyBackgroundMode=solid。敏感信息需要不可读时 mask 必须 "
            "privacy=true，复用现有不透明实心遮罩，不依赖半透明马赛克或模糊。x/y/width/height 为原图像素；arrow 的 points 恰好起点、终点，"
            "pen/polyline 至少两个不同点，均在区域内；text/sticky 必须带 text。filled=false 为空心。检查实际返回，不凭默认样式猜执行结果。",
            addMarkParameters(), R::externalAction),
       checkAnnotationMark, [](Service& s, const Json& a) { return s.addMark(annotationEdit(a)); },
       "visualAnnotationAddMarkFailed"},
      {tool("annotation.setSequence",
            "给已有 markId 的批注设置 1–999 序号，复用原生序号徽标样式，不用普通文字模拟。x/y 可选但需同时提供，表示序号中心在关联批注内的"
            "原图像素位置。矩形、马赛克、椭圆等均可关联序号。",
            objectSchema(sequence, Json::array({"imagePath", "markId"})), R::externalAction),
       needs({"imagePath", "markId"}, "需要原图 imagePath 和关联批注 markId"),
       [](Service& s, const Json& a) { return s.setSequence(annotationEdit(a)); }, "visualAnnotationSequenceFailed"},
      {tool("annotation.updateText",
            "按 annotation.inspect 返回的 markId 原位修改已有 text/sticky 批注文字。保留标记 ID、区域、样式、序号及其他标记，支持撤销。"
            "修改提醒必须用此工具，禁止用白块盖旧字或新增文字模拟修改。imagePath 必须匹配当前原图；修改后保存历史并另存导出。",
            objectSchema(text, Json::array({"imagePath", "markId", "text"})), R::externalAction),
       checkAnnotationTextUpdate, [](Service& s, const Json& a) { return s.updateText(annotationEdit(a)); },
       "visualAnnotationUpdateTextFailed"},
      {tool("annotation.saveHistory",
            "按用户要求将当前原图和全部可编辑批注保存到原生历史记录，返回 recordId、savedMarkCount 和 pendingChanges。导出 PNG "
            "不等于保存可编辑历史；保存完成后仍可导出。",
            objectSchema(strings({"imagePath"}), Json::array({"imagePath"})), R::localWrite),
       needs({"imagePath"}, "需要当前原图 imagePath"),
       [](Service& s, const Json& a) { return s.saveHistory(decodeAnnotationArguments(a).imagePath); },
       "visualAnnotationSaveHistoryFailed"},
      {tool("annotation.selectTool",
            "在当前原生标注编辑器选择已有工具。选择本身不创建批注；创建任何批注都优先使用 annotation.addMark，不能把选择工具报告为执行完成。",
            objectSchema(select, Json::array({"tool"})), R::externalAction),
       needs({"tool"}, "tool 不能为空"),
       [](Service& s, const Json& a) { return s.selectTool(decodeAnnotationArguments(a).tool); },
       "visualAnnotationToolFailed"},
      {tool("annotation.setColor",
            "设置当前标注编辑器工具的颜色。颜色必须使用 #RRGGBB 或 #RRGGBBAA；例如红色使用 #FF0000。该动作会更新可见编辑器的当前工具样式。",
            objectSchema(strings({"color"}), Json::array({"color"})), R::externalAction),
       needs({"color"}, "color 不能为空"),
       [](Service& s, const Json& a) { return s.setColor(decodeAnnotationArguments(a).color); },
       "visualAnnotationColorFailed"},
      {tool("annotation.export",
            "导出当前可见标注编辑器中的图片和标注结果。成品保存到设置的保存目录；outputPath仅指定文件名，返回path才是实际地址。导出内容来自"
            "编辑器当前状态，不会重新猜测或替换画布上的标注坐标。",
            objectSchema(exported), R::localWrite),
       nullptr,
       [](Service& s, const Json& a) {
         const AiAgentAnnotationArguments arguments = decodeAnnotationArguments(a);
         return s.exportImage(arguments.outputPath, arguments.overwrite);
       },
       "visualAnnotationExportFailed", true},
  };
}

}  // namespace

std::vector<AiAgentToolDefinition> AiAgentVisualAnnotationTools::definitions() {
  std::vector<AiAgentToolDefinition> list;
  for (const AnnotationTool& entry : annotationTools()) list.push_back(entry.definition);
  return list;
}

void AiAgentVisualAnnotationTools::registerOn(AiAgentToolRegistry& registry) const {
  for (AnnotationTool& entry : annotationTools()) {
    AiAgentToolDefinition definition = entry.definition;
    registry.registerTool(std::move(definition), std::make_shared<VisualAnnotationExecutor>(service_, std::move(entry)));
  }
}

}  // namespace app
