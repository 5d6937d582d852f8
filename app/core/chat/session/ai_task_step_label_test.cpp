#include <gtest/gtest.h>

#include "app/core/chat/session/ai_task_step_label.h"

namespace app {
namespace {

TEST(AiTaskStepLabelTest, FirstMatchingRuleWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"browser.capture", "截图"},        {"screenshot.wait", "截图"},       {"image.crop", "裁剪截图"},
      {"annotation.open", "画框标注"},    {"annotation.addMark", "画框标注"}, {"image.MASK", "数据打上马赛克"},
      {"windows.launch", "打开应用"},     {"windows.list", "确认应用窗口"},   {"windows.focus", "确认应用窗口"},
      {"browser.open", "打开页面"},       {"history.open", "打开页面"},       {"browser.click", "操作浏览器"},
      {"file.read", "处理文件"},          {"folder.list", "处理文件"},        {"ocr.recognize", "OCR 识别"},
      {"translation.translate", "翻译内容"}, {"history.search", "search"},    {"windows.click", "click"},
      {"batch.run_all_", "run all"},      {"tool.", "执行任务"},             {"Color.Sample_Wait", "Sample Wait"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(aiTaskStepLabel(QString::fromUtf8(name)), QString::fromUtf8(label)) << name;
}

}  // namespace
}  // namespace app
