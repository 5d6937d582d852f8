#include "app/core/chat/session/ai_capability_prompt_dock_model.h"

#include <algorithm>

namespace app {

using C = AiAgentCapability;
using G = AiAgentCapabilityGroup;

const std::vector<AiCapabilityPromptTemplate>& aiCapabilityPromptTemplates() {
  static const std::vector<AiCapabilityPromptTemplate> templates = {
      {QStringLiteral("image"), QStringLiteral("图片处理助手"), QStringLiteral("OCR、翻译、批注、吸色"),
       {C::ocr, C::translation, C::annotation, C::color}, QStringLiteral("处理图片并保护敏感信息"),
       QStringLiteral("请处理我提供的图片：提取图片中的文字；在 logo 周围画红色矩形框；将手机号、邮箱等敏感数据打上马赛克；完成后返回结果图片。")},
      {QStringLiteral("files"), QStringLiteral("文件整理助手"), QStringLiteral("文件、批量、文档、历史"),
       {C::files, C::batch, C::documents, C::history}, QStringLiteral("整理文件并汇总结果"),
       QStringLiteral("请整理下载文件夹：按文件类型分类到子文件夹，保留原文件名；完成后列出移动结果、失败项和输出路径。")},
      {QStringLiteral("desktop"), QStringLiteral("电脑执行助手"), QStringLiteral("截图、窗口、浏览器"),
       {C::screenshot, C::windows, C::browser}, QStringLiteral("操作应用并截图复核"),
       QStringLiteral("请打开目标应用，进入首页，截取应用窗口 800×600px 的图片；完成后检查截图是否包含完整页面，并报告结果。")},
      {QStringLiteral("script"), QStringLiteral("脚本自动化"), QStringLiteral("脚本操作与结果复核"),
       {C::shell, C::files, C::documents}, QStringLiteral("批量处理并生成报告"),
       QStringLiteral("请扫描指定目录下的文件，按扩展名统计数量和大小，生成一份 Markdown 汇总，并报告处理结果和失败项。")},
  };
  return templates;
}

const std::vector<AiCapabilityGroupTab>& aiCapabilityGroupTabs() {
  static const std::vector<AiCapabilityGroupTab> tabs = {
      {std::nullopt, QStringLiteral("全部")},
      {G::fileOperations, QStringLiteral("文件操作")},
      {G::contentProcessing, QStringLiteral("内容处理")},
      {G::browserAutomation, QStringLiteral("浏览器自动化")},
      {G::computerOperation, QStringLiteral("电脑操作")},
      {G::scriptOperation, QStringLiteral("脚本操作")},
  };
  return tabs;
}

namespace {

bool contains(const std::vector<C>& set, C capability) {
  return std::find(set.begin(), set.end(), capability) != set.end();
}

}  // namespace

bool isTemplateSelected(const AiCapabilityPromptTemplate& entry, const std::vector<C>& global) {
  return global.size() == entry.capabilities.size() &&
         std::all_of(entry.capabilities.begin(), entry.capabilities.end(), [&](C c) { return contains(global, c); });
}

std::vector<C> AiCapabilityPromptDockModel::selectTemplate(const AiCapabilityPromptTemplate& entry) {
  selectedTemplateId_ = entry.id;
  focused_.reset();
  scenario_ = entry.prompt;
  return entry.capabilities;
}

std::vector<C> AiCapabilityPromptDockModel::toggle(C capability, const std::vector<C>& global) {
  std::vector<C> next = global;
  const bool on = !contains(global, capability);
  if (on)
    next.push_back(capability);
  else
    std::erase(next, capability);
  selectedTemplateId_.reset();
  if (on) {
    focused_ = capability;
    scenario_ = AiCapabilityPromptCatalog::definitionFor(capability).example;
  } else if (next.empty()) {
    focused_.reset();
    scenario_.clear();
  } else {
    focused_ = next.front();
    scenario_ = AiCapabilityPromptCatalog::definitionFor(next.front()).example;
  }
  return next;
}

std::vector<AiCapabilityPromptDefinition> AiCapabilityPromptDockModel::rows() const {
  std::vector<AiCapabilityPromptDefinition> rows;
  for (const AiCapabilityPromptDefinition& definition : AiCapabilityPromptCatalog::definitions())
    if (!selectedGroup_ || definition.group == *selectedGroup_) rows.push_back(definition);
  return rows;
}

const AiCapabilityPromptTemplate* AiCapabilityPromptDockModel::selectedTemplate() const {
  if (!selectedTemplateId_) return nullptr;
  for (const AiCapabilityPromptTemplate& entry : aiCapabilityPromptTemplates())
    if (entry.id == *selectedTemplateId_) return &entry;
  return nullptr;
}

QString AiCapabilityPromptDockModel::suggestion(const std::vector<C>& global) const {
  if (const AiCapabilityPromptTemplate* entry = selectedTemplate()) return entry->prompt;
  if (focused_) return AiCapabilityPromptCatalog::definitionFor(*focused_).example;
  return AiCapabilityPromptCatalog::buildExamplePrompt(global);
}

QString AiCapabilityPromptDockModel::scenarioTitle() const {
  if (const AiCapabilityPromptTemplate* entry = selectedTemplate()) return entry->scenarioTitle;
  if (focused_) return aiAgentCapabilityLabel(*focused_) + QStringLiteral("使用场景");
  return QStringLiteral("自定义组合场景");
}

bool AiCapabilityPromptDockModel::fillEmptyScenario(const std::vector<C>& global) {
  if (!scenario_.isEmpty()) return false;
  const QString suggested = suggestion(global);
  if (suggested.isEmpty()) return false;
  scenario_ = suggested;
  return true;
}

}  // namespace app
