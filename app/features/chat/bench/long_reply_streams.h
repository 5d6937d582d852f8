// The long replies the chat benches stream from a loopback provider.
#pragma once

#include <QString>

#include <chrono>

#include "common/json.h"
#include "tests/support/http/loopback_http_server.h"

namespace app::bench {

inline QByteArray contentEvent(const QString& text) {
  const common::Json event = {{"choices", common::Json::array({{{"delta", {{"content", text.toStdString()}}}}})}};
  return "data: " + QByteArray::fromStdString(event.dump()) + "\n\n";
}

// A valid Markdown reply of about `units` UTF-16 units: paragraphs, lists, a table and code.
inline QString markdownReply(qsizetype units) {
  QString text;
  for (int i = 1; text.size() < units; ++i) {
    text += QStringLiteral("## 第 %1 节\n\n这是一段较长的回答，包含 **加粗**、`行内代码` 和 [链接](https://example.com)，"
                           "说明每一步的原因与结果。The answer goes on in English for a while, with words to wrap.\n\n"
                           "- 第一项：说明文字\n- 第二项：更多说明\n\n| 列一 | 列二 |\n|---|---|\n| %1 | %2 |\n\n"
                           "```cpp\nint value_%1 = compute(%1); // 注释\n```\n\n")
                .arg(i)
                .arg(i * 2);
  }
  text.truncate(units);
  return text;
}

// 64 KB of content a second for as long as `reply` lasts (1.6 M units: 25 s): a piece every 25 ms.
inline tolvane::test::HttpReply steadyStream(const QString& reply) {
  tolvane::test::HttpReply stream;
  stream.headers = {{"Content-Type", "text/event-stream"}};
  stream.pause = std::chrono::milliseconds(25);
  constexpr qsizetype kPiece = 64 * 1024 / 40;
  for (qsizetype at = 0; at < reply.size(); at += kPiece) stream.pieces.push_back(contentEvent(reply.mid(at, kPiece)));
  stream.pieces.push_back("data: [DONE]\n\n");
  return stream;
}

}  // namespace app::bench
