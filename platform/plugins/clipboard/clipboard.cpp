#include "platform/plugins/clipboard/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

namespace platform {

namespace {
const QString kPng = QStringLiteral("image/png");
}

Clipboard::Clipboard(QObject* parent) : QObject(parent) {}

common::Expected<void> Clipboard::write(const ClipboardContent& content) {
  auto mime = std::make_unique<QMimeData>();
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
