#pragma once

#include <QImage>
#include <QString>

#include "app/core/chat/store/chat_conversation.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"

// A conversation that shows every kind of row: a question with an image, a reply with a table,
// code, a formula and history colours, a context notice, a failed reply and a reply that is still
// streaming. For tests, benchmarks and pictures.
namespace app::testing {

inline ChatConversation fixtureConversation(ChatConversation conversation, const QString& imagePath) {
  QImage picture(320, 200, QImage::Format_ARGB32);
  picture.fill(QColor(0x33, 0x66, 0x99));
  picture.save(imagePath);
  ToolInput image;
  image.assetId = QStringLiteral("shot-1");
  image.kind = ToolInputKind::screenshot;
  image.path = imagePath;
  image.revision = 1;
  const ChatDateTime at = ChatDateTime::fromMillis(1772356500000);  // 2026-03-01 09:15 UTC
  ChatMessage question{.id = "q1", .role = "user", .content = QStringLiteral("把截图里的季度数据整理成表格，并给出计算代码。")};
  question.attachments = {image};
  question.sourceAttachmentCount = 1;
  question.createdAt = at;
  ChatMessage answer{.id = "a1", .role = "assistant"};
  answer.content = QStringLiteral(
      "## 季度汇总\n"
      "截图中的数据如下：\n"
      "| 季度 | 收入 | 增长 |\n|:--|--:|:-:|\n| Q1 | 120 | — |\n| Q2 | 150 | 25% |\n| Q3 | 171 | 14% |\n\n"
      "增长率按 $g = \\frac{x_t - x_{t-1}}{x_{t-1}}$ 计算：\n\n"
      "```python\ndef growth(prev, cur):\n    # 环比增长\n    return (cur - prev) / prev\n```\n\n"
      "> 数据来自截图，**请核对**原始报表。\n\n"
      "- [x] 识别表格\n- [ ] 导出 CSV\n\n参考链接：[说明](https://example.com/docs)");
  answer.reasoning = QStringLiteral("先识别表格，再计算增长率。");
  answer.thinkingCount = 3;
  answer.historyColors = {AiHistoryColor{"r1", QStringLiteral("品牌蓝"), 0xff336699},
                          AiHistoryColor{"r2", QStringLiteral("强调橙"), 0xffe67e22}};
  answer.createdAt = at;
  ChatMessage notice{.id = "n1", .role = "system", .content = QStringLiteral("已自动压缩上下文"),
                     .kind = ChatMessageKind::contextNotice};
  ChatMessage retry{.id = "q2", .role = "user", .content = QStringLiteral("再用英文写一遍")};
  retry.createdAt = at;
  ChatMessage failed{.id = "a2", .role = "assistant", .content = QStringLiteral("请求失败：供应商拒绝了请求。"),
                     .status = ChatMessageStatus::failed};
  failed.error = QStringLiteral("供应商拒绝了请求\nHTTP：429\n请求 ID：req-1");
  failed.createdAt = at;
  ChatMessage streaming{.id = "a3", .role = "assistant", .content = QStringLiteral("Here is the **summary**:\n\n```js\nconst q"),
                        .status = ChatMessageStatus::sending};
  conversation.title = QStringLiteral("季度数据整理");
  conversation.messages = {question, answer, notice, retry, failed, streaming};
  return conversation;
}

// Starts the fixture's controller on a local provider that never answers, showing the conversation above.
inline AiChatController& startOnFixtureConversation(ChatFixture& chat, const QString& imagePath) {
  chat.catalog.catalog.providers = {chatProvider("local", "http://127.0.0.1:9", {chatModel("tiny")})};
  chat.catalog.catalog.activeProviderId = "local";
  AiChatController& controller = chat.start();
  controller.replaceConversation(fixtureConversation(chat.active(), imagePath));
  return controller;
}

}  // namespace app::testing
