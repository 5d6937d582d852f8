#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/ai/gateway/ai_text_attachment.h"
#include "common/wait_for_task.h"

namespace app::ai {
namespace {

class AiTextAttachmentTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }
  static QString codeOf(const QString& path) {
    try {
      common::waitForTask(AiTextAttachment::readBlock(path));
    } catch (const AiTextAttachmentFailure& failure) {
      return failure.code();
    }
    return "ok";
  }
  QTemporaryDir dir;
};

TEST_F(AiTextAttachmentTest, RefusesWhatIsNotText) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* code;
  };
  const Case cases[] = {
      {"README", "text", "unsupportedFormat"},
      {"doc.pdf", "%PDF-1.7", "unsupportedFormat"},
      {"notes.txt.bak", "text", "unsupportedFormat"},
      {"NOTES.TXT", "text", "ok"},
      {"blank.md", " \n\t\r\n ", "empty"},
      {"pdf.txt", "%PDF-1.4 body", "binary"},
      {"zip.txt", QByteArray("PK\x03\x04rest", 8), "binary"},
      {"feed.txt", "a\fb", "binary"},
      {"escape.txt", "a\x1b[0m", "binary"},
      {"tabs.txt", "a\tb\r\nc", "ok"},
      {"utf16.txt", QByteArray("\xFF\xFEh\0i\0", 6), "encoding"},
      {"latin1.txt", "caf\xE9", "encoding"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(write(c.name, c.bytes)), c.code) << c.name;
  EXPECT_EQ(codeOf(dir.filePath("missing.txt")), "readFailed");
}

TEST_F(AiTextAttachmentTest, SizeAndLengthLimits) {
  EXPECT_EQ(codeOf(write("exact.txt", QByteArray(AiTextAttachment::kMaxBytes, 'a'))), "ok");
  EXPECT_EQ(codeOf(write("over.txt", QByteArray(AiTextAttachment::kMaxBytes + 1, 'a'))), "tooLarge");

  const QString note = QStringLiteral("\n\n[文件内容过长，已截取前 60000 字符]");
  QString block = AiTextAttachment::readBlockNow(write("long.txt", QByteArray(60001, 'a')));
  EXPECT_EQ(block, QStringLiteral("[文件：long.txt]\n") + QString(60000, 'a') + note);
  // A pair that starts at unit 59,999 is not split.
  block = AiTextAttachment::readBlockNow(write("pair.txt", QByteArray(59999, 'a') + QString::fromUtf8("😀b").toUtf8()));
  EXPECT_EQ(block, QStringLiteral("[文件：pair.txt]\n") + QString(59999, 'a') + note);
}

TEST_F(AiTextAttachmentTest, BlockNamesTheFileWithoutItsFolders) {
  const QString block = common::waitForTask(AiTextAttachment::readBlock(write("deep/folder/Plan.md", "  # 计划\n内容  ")));
  EXPECT_EQ(block, QString::fromUtf8("[文件：Plan.md]\n# 计划\n内容"));
  EXPECT_EQ(AiTextAttachment::extensions().size(), 37);
}

}  // namespace
}  // namespace app::ai
