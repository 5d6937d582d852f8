#include "app/core/ai/gateway/ai_wire_content.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

#include "app/core/ai/gateway/ai_image_part_cache.h"

namespace app::ai {
namespace {

QByteArray readWholeFile(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": ") + file.errorString());
  if (file.size() > limit)
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": larger than %1 bytes").arg(limit));
  // The file may grow while it is read.
  QByteArray bytes = file.read(limit + 1);
  if (bytes.size() > limit)
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": larger than %1 bytes").arg(limit));
  if (file.error() != QFileDevice::NoError)
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": ") + file.errorString());
  return bytes;
}

AiImagePart readImage(const QString& path) {
  const QByteArray bytes = readWholeFile(path, kImageAttachmentFileLimit);
  const QString sniffed = sniffImageMediaType(bytes);
  if (!sniffed.isEmpty()) return {sniffed, bytes.toBase64()};
  // Bitmaps, TIFF and the like travel as PNG, never under a type their bytes do not have.
  const QImage image = QImage::fromData(bytes);
  if (image.isNull())
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": not a readable image"));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG"))
    throw AiAttachmentError(AiAttachmentError::Kind::unreadable, path + QStringLiteral(": could not be encoded as PNG"));
  return {QStringLiteral("image/png"), png.toBase64()};
}

QString readText(const ToolInput& input) {
  if (input.text) {
    const QString text = input.text->trimmed();
    if (!text.isEmpty()) return text;
  }
  if (input.path.trimmed().isEmpty())
    throw AiAttachmentError(AiAttachmentError::Kind::textUnavailable, QStringLiteral("text attachment without text or path"));
  return QString::fromUtf8(readWholeFile(input.path, kTextAttachmentFileLimit));
}

using LoadOutcome = std::variant<std::vector<AiMessageAttachments>, AiAttachmentError>;

}  // namespace

QString sniffImageMediaType(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("image/png");
  if (bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
  if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QStringLiteral("image/gif");
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
  return {};
}

std::vector<AiMessageAttachments> readMessageAttachments(const std::vector<AiGatewayMessage>& messages,
                                                         AiImagePartCache* cache) {
  std::vector<AiMessageAttachments> all;
  all.reserve(messages.size());
  for (const AiGatewayMessage& message : messages) {
    AiMessageAttachments attachments;
    for (const ToolInput& input : message.attachments) {
      if (isImageAttachment(input)) attachments.images.push_back(cache ? cache->partFor(input.path, readImage) : readImage(input.path));
      else attachments.texts.push_back(readText(input));
    }
    all.push_back(std::move(attachments));
  }
  return all;
}

QCoro::Task<std::vector<AiMessageAttachments>> loadMessageAttachments(std::vector<AiGatewayMessage> messages,
                                                                       std::shared_ptr<AiImagePartCache> cache) {
  const bool any = std::any_of(messages.begin(), messages.end(), [](const auto& m) { return !m.attachments.empty(); });
  if (!any) co_return std::vector<AiMessageAttachments>(messages.size());
  // The future is a statement of its own: GCC 12 destroys lambda temporaries of a co_await
  // expression twice.
  QFuture<LoadOutcome> future = QtConcurrent::run([messages = std::move(messages), cache]() -> LoadOutcome {
    try {
      return readMessageAttachments(messages, cache.get());
    } catch (const AiAttachmentError& error) {
      return error;
    }
  });
  LoadOutcome outcome = co_await future;
  if (auto* error = std::get_if<AiAttachmentError>(&outcome)) throw *error;
  co_return std::get<0>(std::move(outcome));
}

int maxOutputTokens(const AiGatewayRequest& request) {
  return std::clamp(request.maxOutputTokens.value_or(request.model.maxOutputTokens), 1, 128000);
}

QString contentWithImageReferences(const QString& content, std::size_t imageCount) {
  if (imageCount == 0) return content;
  QStringList labels;
  for (std::size_t i = 1; i <= imageCount; ++i) labels << QStringLiteral("图%1").arg(i);
  const QString note = QStringLiteral("本条消息包含 %1 张图片，按附件顺序编号为").arg(imageCount) + labels.join(QStringLiteral("、")) +
                       QStringLiteral("。回答中请使用“图N”指代对应图片。");
  const QString trimmed = content.trimmed();
  return trimmed.isEmpty() ? note : trimmed + QStringLiteral("\n\n") + note;
}

namespace {

// The text as a plain-text editor gives it back: every line break a line feed, no-break spaces
// plain ones. A block pasted into the composer comes back so, and must still count as pasted.
QString asEditorText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : text) {
    if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = QLatin1Char('\n');
    else if (c == QChar::Nbsp) c = QLatin1Char(' ');
  }
  return text;
}

}  // namespace

std::vector<QString> textAttachmentBlocks(const QString& content, const std::vector<QString>& texts) {
  std::vector<QString> blocks;
  const QString pasted = asEditorText(content);
  for (const QString& text : texts)
    if (!text.isEmpty() && !pasted.contains(asEditorText(text))) blocks.push_back(text);
  return blocks;
}

}  // namespace app::ai
