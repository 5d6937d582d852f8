#include "app/core/chat/reply/ai_content_clipboard.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <memory>

namespace app {
namespace {

TEST(AiContentClipboard, PasteOfACopyGivesTheExactMarkdown) {
  const QString markdown = QStringLiteral("**粗体** | pipes | `fence`\n\n```\ncode\n```");
  ASSERT_TRUE(AiContentClipboard::copy(markdown).hasValue());
  EXPECT_EQ(AiContentClipboard::read(), markdown);
  const std::unique_ptr<QMimeData> data(AiContentClipboard::mimeDataFor(markdown));
  EXPECT_EQ(data->text(), markdown);  // the raw source, not a rendering
  EXPECT_EQ(data->data(AiContentClipboard::kMarkdownMimeType),
            QByteArray("{\"version\":1,\"markdown\":\"**粗体** | pipes | `fence`\\n\\n```\\ncode\\n```\"}"));
  EXPECT_TRUE(data->data(QStringLiteral("text/html")).contains("<strong>粗体</strong>"));
}

TEST(AiContentClipboard, PasteFallsThroughUnusableForms) {
  struct Case {
    QByteArray privateForm;  // empty: absent
    QByteArray html;
    QByteArray text;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"{\"version\":2,\"markdown\":\"x\"}", "<b>html</b>", "t", QStringLiteral("**html**")},
      {"{\"version\":1,\"markdown\":7}", "<b>html</b>", "t", QStringLiteral("**html**")},
      {"not json", "<b>html</b>", "t", QStringLiteral("**html**")},
      {"{\"version\":1,\"markdown\":\"own\"}\0", "<b>html</b>", "t", QStringLiteral("own")},
      {"", "<img src=\"x.png\">", "plain", QStringLiteral("plain")},
      {"", "", QByteArray("up to\0here", 10), QStringLiteral("up to")},
      {"", QByteArray(16 * 1024 * 1024 + 1, 'a'), "small", QStringLiteral("small")},
      {"", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    QMimeData data;
    if (!c.privateForm.isEmpty()) data.setData(AiContentClipboard::kMarkdownMimeType, c.privateForm);
    if (!c.html.isEmpty()) data.setData(QStringLiteral("text/html"), c.html);
    if (!c.text.isEmpty()) data.setData(QStringLiteral("text/plain"), c.text);
    EXPECT_EQ(AiContentClipboard::pasteTextOf(data), c.expected) << c.privateForm.constData();
  }
}

}  // namespace
}  // namespace app
