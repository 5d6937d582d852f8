#include "app/features/chat/chat_window_fonts.h"

#include <utility>

#include "app/shared/widgets/app_fonts.h"

namespace app {

std::vector<FontSample> chatWindowFontSamples(const QWidget& context) {
  // The rail, the pane's header, the composer and its menus, the tab strip; digits for counts.
  static const QString text = QStringLiteral(
      "AI 对话 问答 工作 新建 会话 任务 打开会话栏 回复中 就绪 输入问题，Enter 发送，Shift+Enter 换行 "
      "描述你要完成的工作… 上下文窗口 实测 估算 主动询问 智能授权 完全访问 快速 平衡 深思 自动 图片 OCR 文本 "
      "暂无内容 0123456789 %·:/-()");
  std::vector<FontSample> samples;
  // The controls' fonts (sizes in pixels, weights).
  for (const auto& [size, weight] : std::vector<std::pair<int, int>>{{10, 400}, {10, 500}, {10, 600}, {11, 400}, {11, 600}, {12, 400},
                                                                      {12, 500}, {12, 600}, {13, 400}, {13, 500}, {13, 600}, {14, 400},
                                                                      {14, 600}, {17, 400}, {17, 700}, {22, 600}})
    samples.push_back({appFont(size, weight), text});
  // Labels sized by their style sheets, in the widget font.
  for (const int size : {11, 12, 13, 14, 15})
    for (const int weight : {400, 600}) {
      QFont font = context.font();
      font.setPixelSize(size);
      font.setWeight(QFont::Weight(weight));
      samples.push_back({font, text});
    }
  return samples;
}

}  // namespace app
