#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "common/coded_failure.h"

namespace app::ai {

// Text attachments read from a file are capped like the chat's attachment picker.
inline constexpr qint64 kTextAttachmentFileLimit = 4 * 1024 * 1024;
// Far above what any provider accepts: only a bound on memory.
inline constexpr qint64 kImageAttachmentFileLimit = 64 * 1024 * 1024;

struct AiImagePart {
  QString mediaType;  // from the bytes; other formats are re-encoded to PNG
  QByteArray base64;
  QString dataUrl() const { return QStringLiteral("data:") + mediaType + QStringLiteral(";base64,") + QString::fromLatin1(base64); }
};

// One message's attachments, read from their files: the text of each text attachment (not yet
// filtered against the content) and each image, in list order.
struct AiMessageAttachments {
  std::vector<QString> texts;
  std::vector<AiImagePart> images;
};

// An attachment that cannot be sent: its file is unreadable, or a text attachment has neither
// text nor a path.
class AiAttachmentError : public common::CodedFailure {
 public:
  enum class Kind { unreadable, textUnavailable };
  AiAttachmentError(Kind kind, const QString& detail)
      : CodedFailure(detail.toStdString(), QStringLiteral("AI_ATTACHMENT_FAILED"), detail, nullptr), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Reads the attachments of every message on a worker thread, images through the cache when one is
// given. Throws AiAttachmentError.
QCoro::Task<std::vector<AiMessageAttachments>> loadMessageAttachments(std::vector<AiGatewayMessage> messages,
                                                                       std::shared_ptr<AiImagePartCache> cache = nullptr);
// The same, blocking (used by the worker and by tests).
std::vector<AiMessageAttachments> readMessageAttachments(const std::vector<AiGatewayMessage>& messages,
                                                         AiImagePartCache* cache = nullptr);
// The media type the bytes declare, or empty when they are none of PNG, JPEG, GIF and WebP.
QString sniffImageMediaType(const QByteArray& bytes);

// The request's output limit, or the model's, clamped to 1..128000.
int maxOutputTokens(const AiGatewayRequest& request);
// The content with the numbered-image note for n images.
QString contentWithImageReferences(const QString& content, std::size_t imageCount);
// The text attachment blocks to send: non-empty and not already part of the content.
std::vector<QString> textAttachmentBlocks(const QString& content, const std::vector<QString>& texts);

}  // namespace app::ai
