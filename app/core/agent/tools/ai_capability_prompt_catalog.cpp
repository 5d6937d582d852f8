#include "app/core/agent/tools/ai_capability_prompt_catalog.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace app {

namespace AiCapabilityPromptCatalog {

using C = AiAgentCapability;
using G = AiAgentCapabilityGroup;

const std::vector<AiCapabilityPromptDefinition>& definitions() {
  static const std::vector<AiCapabilityPromptDefinition> catalog = {
      {C::files, G::fileOperations, "查看、读取、复制和整理文件", "使用文件能力安全地查看、读取、复制或整理用户指定的文件。",
       "请查看下载文件夹中的文件，按文件类型整理到对应子文件夹，保留原文件名。"},
      {C::screenshot, G::computerOperation, "观察当前桌面或应用状态", "在需要观察桌面状态时截取当前屏幕，并基于最新画面判断。",
       "请截取目标应用窗口的首页，尺寸为 800×600px，并检查页面是否完整。"},
      {C::ocr, G::contentProcessing, "从图片中提取文字", "使用 OCR 识别图片中的文字，尽量保留原始段落和顺序。",
       "请从我提供的图片中提取文字，保留原有段落和阅读顺序。"},
      {C::translation, G::contentProcessing, "翻译文本或 OCR 结果", "根据用户指定的目标语言翻译文本，保留原意、格式和专有名词。",
       "请将图片或文本中的内容翻译成中文，保留标题、段落和专有名词。"},
      {C::annotation, G::contentProcessing, "框选、遮挡、模糊图片内容", "使用批注能力对图片执行矩形、马赛克、模糊或遮挡操作。",
       "请在图片中的 logo 周围画红色矩形框，并将手机号、邮箱等敏感数据打上马赛克。"},
      {C::color, G::contentProcessing, "读取像素颜色并生成色卡", "从图片指定位置读取颜色，返回 HEX、RGB 和可复用的色卡。",
       "请读取图片中 logo 的主色，返回 HEX、RGB，并生成一组可复用的色卡。"},
      {C::history, G::contentProcessing, "搜索和读取本地历史记录", "在本地历史记录中搜索相关截图、OCR 或翻译结果，并说明来源。",
       "请在历史记录中查找最近一次包含“首页”的截图，并说明来源和创建时间。"},
      {C::batch, G::fileOperations, "对多个文件串联执行任务", "对多个文件按相同步骤批量处理，逐项报告成功、失败和输出路径。",
       "请批量处理指定文件夹中的图片，完成后逐项报告成功、失败和输出路径。"},
      {C::documents, G::contentProcessing, "生成 Markdown、TXT 或 HTML", "把处理结果整理成结构清晰的 Markdown、TXT 或 HTML 文档。",
       "请把处理结果整理成结构清晰的 Markdown 文档，并保存到指定位置。"},
      {C::browser, G::browserAutomation, "打开网页、定位、点击和输入", "按导航、检查、操作、复核的顺序执行浏览器任务。",
       "请打开指定网页，进入目标页面，填写表单内容，并截图复核最终结果。"},
      {C::windows, G::computerOperation, "控制窗口和桌面应用", "先确认窗口和焦点，再执行桌面操作；动作后重新截图复核。",
       "请打开目标桌面应用，进入首页，完成指定操作后截图确认页面状态。"},
      {C::shell, G::scriptOperation, "通过 /bin/sh 运行命令", "仅在用户明确授权后运行必要的脚本，并返回实际命令结果。",
       "请扫描指定目录中的文件，统计各扩展名的数量和大小，并输出 Markdown 汇总。"},
  };
  return catalog;
}

const AiCapabilityPromptDefinition& definitionFor(AiAgentCapability capability) {
  return definitions().at(static_cast<std::size_t>(capability));
}

std::vector<AiCapabilityPromptDefinition> ordered(const std::vector<AiAgentCapability>& capabilities) {
  std::vector<AiCapabilityPromptDefinition> picked;
  for (const auto& definition : definitions()) {
    if (std::find(capabilities.begin(), capabilities.end(), definition.capability) != capabilities.end()) {
      picked.push_back(definition);
    }
  }
  return picked;
}

QString buildPrompt(const std::vector<AiAgentCapability>& capabilities) {
  const auto picked = ordered(capabilities);
  if (picked.empty()) return {};
  QStringList lines{QStringLiteral("你是 Tolvane 工作助手。"), QString(), QStringLiteral("本次可用能力：")};
  for (const auto& definition : picked) {
    lines << QStringLiteral("- ") + aiAgentCapabilityLabel(definition.capability) + QStringLiteral("：") + definition.prompt;
  }
  lines << QString()
        << QStringLiteral("执行规则：只使用已启用能力；涉及写入、删除、联网或桌面操作时，先遵守授权模式；完成后报告实际结果、输出路径和失败项。");
  return lines.join(QLatin1Char('\n'));
}

QString buildSystemPromptAppendix(const std::vector<AiAgentCapability>& capabilities) {
  const QString prompt = buildPrompt(capabilities);
  if (prompt.isEmpty()) return {};
  return QStringLiteral("\n\n当前全局能力提示词：\n") + prompt;
}

QString buildExamplePrompt(const std::vector<AiAgentCapability>& capabilities) {
  const auto picked = ordered(capabilities);
  if (picked.empty()) return {};
  if (picked.size() == 1) return picked.front().example;
  const auto has = [&](AiAgentCapability capability) {
    return std::any_of(picked.begin(), picked.end(), [&](const auto& d) { return d.capability == capability; });
  };
  if (has(C::screenshot) && has(C::annotation)) {
    return QStringLiteral("请打开目标应用并截取首页，指定截图尺寸；在 logo 周围画红色矩形框，并将敏感数据打上马赛克。完成后返回结果图片。");
  }
  QStringList labels;
  for (const auto& definition : picked) labels << aiAgentCapabilityLabel(definition.capability);
  return QStringLiteral("请使用") + labels.join(QStringLiteral("、")) +
         QStringLiteral("完成以下任务：\n\n请在这里补充具体对象、操作步骤和输出要求。完成后报告实际结果、失败项和输出路径。");
}

}  // namespace AiCapabilityPromptCatalog

bool isAiCapabilityQuestion(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression question(
      QStringLiteral("(你会什么|你能(?:帮我)?做什么|你可以(?:帮我)?做什么|有哪些能力|有什么能力|能做什么)"));
  QString compact = text;
  compact.remove(blanks);
  return question.match(compact).hasMatch();
}

}  // namespace app
