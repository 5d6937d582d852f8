#include "app/core/chat/session/ai_task_step_label.h"

#include <array>

namespace app {
namespace {

enum class Test { contains, equals, endsWith };

struct LabelRule {
  Test test;
  const char* pattern;
  const char* label;
};

// Tested in this order on the lower-case name; the first match wins.
constexpr std::array<LabelRule, 18> kRules{{
    {Test::contains, "capture", "截图"},
    {Test::contains, "screenshot", "截图"},
    {Test::contains, "image.crop", "裁剪截图"},
    {Test::contains, "crop", "裁剪截图"},
    {Test::contains, "annotat", "画框标注"},
    {Test::contains, "mark", "画框标注"},
    {Test::contains, "mosaic", "数据打上马赛克"},
    {Test::contains, "mask", "数据打上马赛克"},
    {Test::contains, "windows.launch", "打开应用"},
    {Test::equals, "windows.list", "确认应用窗口"},
    {Test::equals, "windows.focus", "确认应用窗口"},
    {Test::contains, "browser.open", "打开页面"},
    {Test::endsWith, ".open", "打开页面"},
    {Test::contains, "browser", "操作浏览器"},
    {Test::contains, "file", "处理文件"},
    {Test::contains, "folder", "处理文件"},
    {Test::contains, "ocr", "OCR 识别"},
    {Test::contains, "translate", "翻译内容"},
}};

bool matches(const LabelRule& rule, const QString& name) {
  const QLatin1String pattern(rule.pattern);
  switch (rule.test) {
    case Test::contains:
      return name.contains(pattern);
    case Test::equals:
      return name == pattern;
    case Test::endsWith:
      return name.endsWith(pattern);
  }
  return false;
}

}  // namespace

QString aiTaskStepLabel(const QString& toolName) {
  const QString lower = toolName.toLower();
  for (const LabelRule& rule : kRules) {
    if (matches(rule, lower)) return QString::fromUtf8(rule.label);
  }
  QString tail = toolName.mid(toolName.lastIndexOf(QLatin1Char('.')) + 1);
  tail.replace(QLatin1Char('_'), QLatin1Char(' '));
  tail = tail.trimmed();
  return tail.isEmpty() ? QStringLiteral("执行任务") : tail;
}

}  // namespace app
