#include "app/core/chat/reply/ai_reply_image_actions.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

#include "app/core/models/downloads/streamed_http_response.h"
#include "app/core/chat/reply/reply_image_temp_files.h"

namespace app {

namespace {

const QString kTooLarge = QStringLiteral("图片超过 30MB，请先缩小图片");

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

struct EncodedImage {
  QByteArray png;
  int width = 0;
  int height = 0;
};

EncodedImage decodeAsPng(const QByteArray& bytes) {
  QImage image;
  if (!image.loadFromData(bytes)) return {};
  EncodedImage encoded{{}, image.width(), image.height()};
  QBuffer buffer(&encoded.png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) encoded.png.clear();
  return encoded;
}

}  // namespace

AiReplyImageActions::AiReplyImageActions(AiReplyImageActionsOptions options) : options_(std::move(options)) {}

QCoro::Task<ToolInput> AiReplyImageActions::prepare(ToolInput input) const {
  const QUrl url(input.path);
  if (!isWebAddress(url)) {
    if (QFileInfo(input.path).isFile()) co_return input;
    throw AiReplyImageError(QStringLiteral("图片文件已不存在：") + input.path);
  }
  const QByteArray bytes = co_await download(url);
  QFuture<EncodedImage> encoding = QtConcurrent::run(decodeAsPng, bytes);
  const EncodedImage image = co_await encoding;
  if (image.png.isEmpty()) throw AiReplyImageError(QStringLiteral("回复中的图片无法解码"));
  QString path;
  try {
    path = writeReplyImageTempFile(options_.folder, QStringLiteral("quorvel_reply_"), image.png);
  } catch (const std::exception& error) {
    throw AiReplyImageError(QStringLiteral("图片无法写入临时文件：") + QString::fromUtf8(error.what()));
  }
  ToolInput local;
  local.assetId = input.assetId;
  local.kind = ToolInputKind::uploadedImage;
  local.path = path;
  local.revision = input.revision + 1;
  local.width = image.width;
  local.height = image.height;
  co_return local;
}

QCoro::Task<QByteArray> AiReplyImageActions::download(QUrl url) const {
  QNetworkAccessManager network;
  // Every hop is checked here; the manager must not follow one on its own.
  network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  const StreamedHttpResponse::Timeouts timeouts{options_.connectTimeout, options_.receiveTimeout};
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    const QString refusal = co_await refusalOfWebAddress(url, options_.addressRules);
    if (!refusal.isEmpty()) throw AiReplyImageError(refusal);
    QByteArray collected;
    std::optional<QUrl> next;
    try {
      StreamedHttpResponse response(network, url.toString(QUrl::FullyEncoded), {}, timeouts, common::CancelToken());
      co_await response.waitForHeaders();
      const int status = response.status();
      if (status >= 300 && status < 400) {
        const QByteArray location = response.header("Location").value_or(QByteArray());
        if (location.isEmpty()) throw AiReplyImageError(QStringLiteral("图片地址的跳转缺少目标"));
        next = url.resolved(QUrl::fromEncoded(location));
      } else if (status < 200 || status >= 300) {
        throw AiReplyImageError(QStringLiteral("图片下载失败：HTTP %1").arg(status));
      } else {
        bool declared = false;
        const qint64 length = response.header("Content-Length").value_or(QByteArray()).trimmed().toLongLong(&declared);
        if (declared && length > kMaxDownloadBytes) throw AiReplyImageError(kTooLarge);
        while (true) {
          const QByteArray chunk = co_await response.nextChunk();
          if (chunk.isEmpty()) break;
          if (collected.size() + chunk.size() > kMaxDownloadBytes) {
            response.abort();
            throw AiReplyImageError(kTooLarge);
          }
          collected += chunk;
        }
      }
    } catch (const HttpTransportError& error) {
      throw AiReplyImageError(QStringLiteral("图片下载失败：") + QString::fromUtf8(error.what()));
    }
    if (!next) co_return collected;
    if (!isWebAddress(*next)) throw AiReplyImageError(QStringLiteral("图片地址的跳转不是 http 或 https 网址，已拒绝下载"));
    url = *next;
  }
  throw AiReplyImageError(QStringLiteral("图片地址跳转次数过多，已停止下载"));
}

}  // namespace app
