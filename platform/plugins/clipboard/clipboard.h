#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/expected.h"

namespace platform {

// One clipboard write: every format given is offered together, as one item.
struct ClipboardContent {
  std::optional<QString> text;
  std::optional<QString> html;                 // "text/html"
  std::optional<QByteArray> png;               // "image/png", checked to decode
  QImage pngPixels;                            // the PNG's own pixels when known: no decode
  // With `pngPixels` and no `png`: the image is offered at once and its PNG bytes are taken from
  // here when a reader first asks for "image/png" (a reader that comes before they are ready waits
  // for them; empty bytes fall back to an encode of the pixels).
  QFuture<QByteArray> pngEncoding;
  QMap<QString, QByteArray> custom;            // private formats by MIME type
};

// The system clipboard (X11 CLIPBOARD selection) through QClipboard and QMimeData.
class Clipboard : public QObject {
  Q_OBJECT

 public:
  static QString markdownMimeType() { return QStringLiteral("application/x-quorvel-markdown-v1"); }

  explicit Clipboard(QObject* parent = nullptr);

  // An error ("unreadablePng") when a PNG does not decode; the clipboard is then unchanged.
  common::Expected<void> write(const ClipboardContent& content);
  bool setText(const QString& text) { return write({.text = text}).hasValue(); }
  common::Expected<void> setPng(const QByteArray& png) { return write({.png = png}); }
  // The PNG together with the image it encodes (the caller vouches for it): nothing is decoded.
  common::Expected<void> setPng(const QByteArray& png, const QImage& pixels) {
    return write({.png = png, .pngPixels = pixels});
  }

  // The image offered now, its PNG produced by `png` (see ClipboardContent::pngEncoding).
  void offerPng(const QImage& pixels, QFuture<QByteArray> png) {
    (void)write({.pngPixels = pixels, .pngEncoding = std::move(png)});
  }

  std::optional<QString> text() const;
  std::optional<QString> html() const;
  // The image on the clipboard as PNG bytes (encoded here when another format was offered).
  std::optional<QByteArray> png() const;
  std::optional<QByteArray> data(const QString& mimeType) const;
  QStringList formats() const;
};

}  // namespace platform
