#include <gtest/gtest.h>

#include <QDateTime>

#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_message_list.h"

namespace app {
namespace {

ToolInput input(const QString& id, ToolInputKind kind) {
  ToolInput value;
  value.assetId = id;
  value.kind = kind;
  value.path = QStringLiteral("/tmp/") + id;
  return value;
}

TEST(AiChatFormattersTest, TokenCounts) {
  const std::vector<std::pair<std::int64_t, QString>> cases = {
      {0, "0"}, {999, "999"}, {1000, "1K"}, {1234, "1.2K"}, {999999, "1000.0K"}, {1500000, "1.5M"}, {2000000, "2M"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(formatTokenCount(count), text) << count;
}

TEST(AiChatFormattersTest, MessageTimeIsLocalHoursAndMinutes) {
  EXPECT_FALSE(formatMessageTime(std::nullopt));
  const QDateTime local(QDate(2026, 3, 1), QTime(9, 5, 42));
  EXPECT_EQ(formatMessageTime(ChatDateTime::fromMillis(local.toMSecsSinceEpoch())), "09:05");
}

TEST(AiChatFormattersTest, MarkdownMarkersAreRecognised) {
  for (const char* text : {"**粗体**", "1. 第一步", "> 引用", "用 `code` 写", "# 标题", "- 项目", "| a | b |", "```\nx\n```"})
    EXPECT_TRUE(hasFormatting(QString::fromUtf8(text))) << text;
  for (const char* text : {"普通的一句话", "a * b", "价格是 3.5 元"}) EXPECT_FALSE(hasFormatting(QString::fromUtf8(text))) << text;
}

TEST(AiChatFormattersTest, ImageAttachmentsWinOverTheText) {
  LocalFileChecks files([](const QString&) { return true; });
  ChatMessage message{.id = "m1", .role = "user", .content = "see /tmp/a.png"};
  message.attachments = {input("img", ToolInputKind::uploadedImage), input("txt", ToolInputKind::text)};
  const std::vector<ToolInput> images = viewableMessageImages(message, files);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].assetId, "img");
  EXPECT_EQ(images[1].assetId, "txt");
  EXPECT_EQ(files.probes(), 0);
}

TEST(AiChatFormattersTest, PathsInTheTextAreKeptOnceEachAndProbedOnce) {
  QStringList probed;
  LocalFileChecks files([&](const QString& path) {
    probed << path;
    return !path.contains(QLatin1String("missing"));
  });
  ChatMessage message{.id = "m1", .role = "assistant"};
  message.content = QStringLiteral(
      "结果 /home/u/shot.png 与 /home/u/shot.png，再看 /home/u/SHOT.PNG 和 /home/u/missing.png；"
      "网络 //server/share/x.png、\\\\server\\share\\y.png 不查。"
      "![图](https://example.com/a.png) ![图](<https://example.com/b c.png>) ![本地](file:///tmp/x.png) ![图](https://example.com/a.png)");
  std::vector<ToolInput> images = viewableMessageImages(message, files);
  QStringList ids;
  QStringList paths;
  for (const ToolInput& image : images) ids << image.assetId, paths << image.path;
  ASSERT_EQ(images.size(), 5u) << paths.join(", ").toStdString();
  EXPECT_EQ(ids.mid(0, 2), QStringList({"message-path-m1-0", "message-path-m1-1"}));
  EXPECT_EQ(paths.mid(0, 2), QStringList({"/home/u/shot.png", "/home/u/SHOT.PNG"}));
  EXPECT_EQ(paths.mid(2), QStringList({"https://example.com/a.png", "https://example.com/b c.png", "https://example.com/a.png"}));
  EXPECT_TRUE(ids[2].startsWith("message-url-m1-"));
  EXPECT_NE(ids[2], ids[4]);  // repeated links are separate images, keyed by their offset
  for (const QString& path : probed) EXPECT_FALSE(LocalFileChecks::isRemote(path)) << path.toStdString();
  const int probes = files.probes();
  EXPECT_EQ(probes, 3);  // shot, SHOT, missing

  // A rebuild (a streamed update) asks the disk nothing again.
  images = viewableMessageImages(message, files);
  EXPECT_EQ(files.probes(), probes);
}

TEST(AiChatFormattersTest, RemotePathsAreNeverProbed) {
  for (const char* path : {"\\\\host\\share\\a.png", "//host/share/a.png", "smb://host/a.png", "nfs://host/a.png",
                           "file://host/a.png"})
    EXPECT_TRUE(LocalFileChecks::isRemote(QString::fromLatin1(path))) << path;
  for (const char* path : {"/tmp/a.png", "C:\\Users\\a.png", "D:/a.png"})
    EXPECT_FALSE(LocalFileChecks::isRemote(QString::fromLatin1(path))) << path;
  int probes = 0;
  LocalFileChecks files([&](const QString&) { return ++probes, true; });
  EXPECT_FALSE(files.exists("//host/share/a.png"));
  EXPECT_EQ(probes, 0);
}

TEST(AiChatFormattersTest, RowEstimatesStayInRangeForAnyViewHeight) {
  const ChatMessage shortMessage{.id = "s", .role = "user", .content = "hi"};
  const ChatMessage longMessage{.id = "l", .role = "assistant", .content = QString(5000, u'字')};
  // A view shorter than the smallest row (58) must not turn the bounds around.
  for (int viewHeight : {0, 30, 57, 58, 400}) {
    EXPECT_EQ(AiMessageList::estimatedHeight(shortMessage, 600, viewHeight), 75 > std::max(58, viewHeight) ? std::max(58, viewHeight) : 75);
    EXPECT_EQ(AiMessageList::estimatedHeight(longMessage, 600, viewHeight), std::max(58, viewHeight));
  }
}

}  // namespace
}  // namespace app
