#include "app/core/chat/reply/ai_content_format.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(AiContentFormatToHtml, SanitisesAndStyles) {
  const QString html = AiContentFormat::toHtml(QStringLiteral(
      "<script>alert(1)</script>\n\n"
      "[bad](javascript:alert(1)) [good](HTTPS://example.com/a) [mail](mailto:a@b.c) [rel](/x)\n\n"
      "3. three\n4. four\n\n"
      "| a | b |\n|---|--:|\n| 1 | 2 |\n\n"
      "```c++\nint x;\n```\n\n```a.b\ny\n```\n"));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<div style=\"font-family:Segoe UI,sans-serif;font-size:14px;")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</div>")));
  EXPECT_FALSE(html.contains(QStringLiteral("script")));
  EXPECT_FALSE(html.contains(QStringLiteral("javascript")));
  EXPECT_TRUE(html.contains(QStringLiteral(">bad</a>")));
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"HTTPS://example.com/a\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"mailto:a@b.c\"")));
  EXPECT_FALSE(html.contains(QStringLiteral("href=\"/x\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("<ol start=\"3\">")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<th style=\"border:1px solid #ccd2d8;padding:8px;text-align:left;background:#eef2f5;text-align:right\">b</th>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td style=\"border:1px solid #ccd2d8;padding:8px;vertical-align:top;text-align:right\">2</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td style=\"border:1px solid #ccd2d8;padding:8px;vertical-align:top\">1</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<code class=\"language-c++\" style=\"font-family:Consolas,monospace\">")));
  EXPECT_FALSE(html.contains(QStringLiteral("language-a.b")));
  EXPECT_TRUE(html.contains(QStringLiteral("<pre style=\"white-space:pre-wrap;background:#eef2f5;padding:12px\">")));
}

TEST(AiContentFormatFromHtml, ConvertsEachKindOfNode) {
  struct Case {
    const char* html;
    const char* markdown;
  };
  const Case cases[] = {
      {"<p>a*b</p>", "a\\*b"},
      {"<code>a`b</code>", "`` a`b ``"},
      {"<pre><code class=\"language-py\">x = 1\n```\n</code></pre>", "````py\nx = 1\n```\n````"},
      {"<ol start=\"3\"><li>x</li><li>y</li></ol>", "3. x\n4. y"},
      {"<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n    \n    - b"},
      {"<a href=\"/relative\">text</a>", "text"},
      {"<a href=\"https://e.com\">go <b>now</b></a>", "[go **now**](<https://e.com>)"},
      {"<img src=\"x.png\" alt=\"a cat\">", "a cat"},
      {"<h2> Title </h2><blockquote><p>one<br>two</p></blockquote><hr>", "## Title\n\n\n\n> one\n> two\n\n\n\n---"},
      {"<script>x</script><style>y</style><span>kept</span>", "kept"},
      {"<del>gone</del> <em>it</em>", "~~gone~~ *it*"},
      {"<table><tr><th colspan=\"2\" style=\"TEXT-ALIGN: Center\">h</th></tr><tr><td>a</td><td>b</td></tr></table>",
       "| h |  |\n| :---: | :---: |\n| a | b |"},
      {"<table><tr><td rowspan=\"3\">r</td><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table>",
       "| r | 1 |\n| --- | --- |\n|  | 2 |\n|  | 3 |"},
      {"<table><tr><td>only</td></tr></table>", "| only |\n| --- |"},
      {"<table><tr></tr></table>", ""},
      {"<table><tr><td>a|b<table><tr><td>in</td></tr><tr><td>ner</td></tr></table></td></tr></table>",
       "| a\\|b \\| in \\| \\| --- \\| \\| ner \\| |\n| --- |"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AiContentFormat::fromHtml(QString::fromUtf8(c.html)).toStdString(), c.markdown) << c.html;
}

TEST(AiContentFormatFromHtml, ClampsColumnSpans) {
  const QString markdown = AiContentFormat::fromHtml(QStringLiteral("<table><tr><td colspan=\"999\">w</td></tr></table>"));
  EXPECT_EQ(markdown.split(u'\n').first().count(u'|'), 51);
}

TEST(AiContentFormatExtractFragment, UsesOffsetsThenMarkersThenTheWholeText) {
  const QByteArray body = "<html><body><!--StartFragment--><b>你好</b><!--EndFragment--></body></html>";
  const QByteArray header = "Version:1.0\r\nStartHTML:0000000105\r\nEndHTML:0000000999\r\nStartFragment:0000000137\r\n"
                            "EndFragment:" + QByteArray::number(137 + 13).rightJustified(10, '0') + "\r\n";
  EXPECT_EQ(header.size(), 105);
  EXPECT_EQ(AiContentFormat::extractFragment(QString::fromUtf8(header + body)), QStringLiteral("<b>你好</b>"));
  const QString beyond = QStringLiteral("StartFragment:0000000010 EndFragment:0000099999 <!--StartFragment-->x<!--EndFragment-->");
  EXPECT_EQ(AiContentFormat::extractFragment(beyond), QStringLiteral("x"));
  EXPECT_EQ(AiContentFormat::extractFragment(QStringLiteral("<p>plain</p>")), QStringLiteral("<p>plain</p>"));
  EXPECT_EQ(AiContentFormat::fromHtml(QString::fromUtf8(header + body)), QStringLiteral("**你好**"));
}

TEST(AiContentFormat, RoundTripsAReply) {
  const QString markdown = QStringLiteral("## 标题\n\n| a | b |\n| --- | ---: |\n| 1 | 2 |\n\n- one\n- two\n\n`code` and **bold**");
  EXPECT_EQ(AiContentFormat::fromHtml(AiContentFormat::toHtml(markdown)),
            // White space between blocks is a text node of its own; a styled header cell reads as left-aligned.
            QStringLiteral("## 标题\n\n \n\n| a | b |\n| :--- | ---: |\n| 1 | 2 |\n\n \n\n- one\n- two\n\n \n\n` code ` and **bold**"));
}

}  // namespace
}  // namespace app
