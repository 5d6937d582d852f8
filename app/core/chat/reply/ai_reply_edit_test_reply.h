#pragma once

// A reply with a table and a local image, edited the way a user would: one cell changed, a note
// on it, the image ticked and an instruction. Shared by the request and the dialog tests.
#include <QFile>

#include "app/core/chat/reply/ai_reply_edit_document.h"
#include "common/json.h"

#include <gtest/gtest.h>

namespace app::testing {

class ReplyEditFixture {
 public:
  explicit ReplyEditFixture(QString imagePath = QStringLiteral("/tmp/reply-edit/apple.png")) : imagePath_(std::move(imagePath)) {}

  QString replyText() const {
    return QStringLiteral("Intro line.\n\n| 名称 | 数量 |\n| --- | --- |\n| 苹果 | 3 |\n\n![苹果](%1)\n\nClosing.").arg(imagePath_);
  }
  ToolInput replyImage() const {
    ToolInput input;
    input.assetId = QStringLiteral("apple");
    input.kind = ToolInputKind::uploadedImage;
    input.path = imagePath_;
    input.revision = 1;
    return input;
  }
  // The golden files name the image IMAGE_PATH and the reply's fingerprint VERSION.
  QString filled(QString golden, const QString& version) const {
    return golden.replace(QStringLiteral("IMAGE_PATH"), imagePath_).replace(QStringLiteral("VERSION"), version);
  }
  QString version() const { return AiReplyEditRequest::fingerprint(replyText(), {replyImage()}); }

  // The edits as the dialog makes them: a cell edit ticks its table.
  static void applyEdits(AiReplyEditDocument& document) {
    document.updateCell(1, 1, 1, QStringLiteral("5"));
    document.selectedBlocks.insert(1);
    document.addNote({.block = 1, .row = 1, .column = 1});
    document.notes().back().text = QStringLiteral("改成五个");
    document.selectedImages.insert(0);
    document.instruction = QStringLiteral("  数量核对一下 ");
  }

  std::shared_ptr<AiReplyEditModules> editedRequest() const { return editedRequest(QStringLiteral("reply-1"), version()); }
  std::shared_ptr<AiReplyEditModules> editedRequest(const QString& messageId, const QString& version) const {
    AiReplyEditDocument document(replyText(), {replyImage()});
    applyEdits(document);
    return document.buildRequest(messageId, version);
  }

  QString cannedAnswer() const { return cannedAnswer(version()); }
  QString cannedAnswer(const QString& version) const {
    return QStringLiteral(R"({"version":"%1","updates":[{"id":"content-2","markdown":"| 名称 | 数量 |\n| --- | --- |\n| 苹果 | 5 |"},)"
                          R"({"id":"image-1","markdown":"![苹果，五个](%2)\n\n\n"}]})")
        .arg(version, imagePath_);
  }
 private:
  QString imagePath_;
};

// A golden file of the request tests' data folder.
inline QString replyEditGolden(const char* name) {
  QFile file(qEnvironmentVariable("REPLY_EDIT_TESTDATA") + u'/' + QString::fromLatin1(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

// A chat-completions answer of a loopback provider.
inline QByteArray chatCompletionAnswer(const QString& text) {
  return QByteArray::fromStdString(
      common::Json{{"choices", common::Json::array({{{"message", {{"role", "assistant"}, {"content", text.toStdString()}}}}})}}
          .dump());
}

// The text of a request message's content, plain or in parts.
inline QString textOfContent(const common::Json& content) {
  if (content.is_string()) return QString::fromStdString(content.get<std::string>());
  for (const common::Json& part : content)
    if (part.value("type", "") == "text") return QString::fromStdString(part["text"].get<std::string>());
  return {};
}

}  // namespace app::testing
