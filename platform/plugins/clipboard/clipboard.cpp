#include "platform/plugins/clipboard/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <exception>
#include <memory>
#include <utility>

namespace platform {

namespace {
const QString kPng = QStringLiteral("image/png");

// Offers "image/png" before its bytes exist: X11 readers ask for a format only when they paste,
// so the owner need not have encoded it when it takes the selection.
class PendingPngMimeData : public QMimeData {
 public:
  explicit PendingPngMimeData(QFuture<QByteArray> png) : png_(std::move(png)) {}

  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    if (!list.contains(kPng)) list.append(kPng);
    return list;
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != kPng) return QMimeData::retrieveData(mimeType, type);
    // Waits only for a reader that comes within the encode's few tens of milliseconds.
    QByteArray bytes;
    try {
      png_.waitForFinished();
      if (png_.resultCount() > 0) bytes = png_.result();
    } catch (const std::exception& e) {
      qWarning("clipboard: the PNG encode failed (%s); the image is encoded again", e.what());
    }
    // Empty: Qt encodes the image data itself.
    return bytes.isEmpty() ? QMimeData::retrieveData(mimeType, type) : QVariant(bytes);
  }

 private:
  mutable QFuture<QByteArray> png_;  // waited on by the const read
};

}  // namespace

Clipboard::Clipboard(QObject* parent) : QObject(parent) {}

common::Expected<void> Clipboard::write(const ClipboardContent& content) {
  const bool pending = !content.png && content.pngEncoding.isValid() && !content.pngPixels.isNull();
  std::unique_ptr<QMimeData> mime =
      pending ? std::make_unique<PendingPngMimeData>(content.pngEncoding) : std::make_unique<QMimeData>();
  if (pending) mime->setImageData(content.pngPixels);
  if (content.png) {
    QImage image = content.pngPixels;
    if (image.isNull() && !image.loadFromData(*content.png, "PNG")) {
      return common::Error{QStringLiteral("unreadablePng"),
                           QStringLiteral("clipboard: the image is not a readable PNG (%1 bytes)").arg(content.png->size()),
                           nullptr};
    }
    mime->setImageData(image);      // for readers that ask for any image type
    mime->setData(kPng, *content.png);  // the bytes as given for readers of image/png
  }
  if (content.text) mime->setText(*content.text);
  if (content.html) mime->setHtml(*content.html);
  for (auto it = content.custom.cbegin(); it != content.custom.cend(); ++it) mime->setData(it.key(), it.value());
  QGuiApplication::clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
  return {};
}

std::optional<QString> Clipboard::text() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime || !mime->hasText()) return std::nullopt;
  return mime->text();
}

std::optional<QString> Clipboard::html() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime || !mime->hasHtml()) return std::nullopt;
  return mime->html();
}

std::optional<QByteArray> Clipboard::png() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime) return std::nullopt;
  if (mime->hasFormat(kPng)) {
    QByteArray bytes = mime->data(kPng);
    if (!bytes.isEmpty()) return bytes;
  }
  if (!mime->hasImage()) return std::nullopt;
  const QImage image = qvariant_cast<QImage>(mime->imageData());
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> Clipboard::data(const QString& mimeType) const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime || !mime->hasFormat(mimeType)) return std::nullopt;
  return mime->data(mimeType);
}

QStringList Clipboard::formats() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return mime ? mime->formats() : QStringList();
}

}  // namespace platform
