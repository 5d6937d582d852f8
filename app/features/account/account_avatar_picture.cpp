#include "app/features/account/account_avatar_picture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include "app/core/foundation/storage/user_file.h"
#include "common/log.h"

namespace app {
namespace {

constexpr qint64 kMaxBytes = 4 << 20;
constexpr int kTimeoutMs = 15000;

QImage decodeAvatar(QByteArray bytes, QString address) {
  UserFileLimits limits;
  limits.maxBytes = kMaxBytes;
  limits.maxPixels = 16'000'000;
  UserImage decoded = decodeUserImage(std::move(bytes), address, limits);
  if (!decoded.error.isEmpty()) common::debugLog("account", QStringLiteral("avatar picture not shown: ") + decoded.error);
  return decoded.image;
}

}  // namespace

QCoro::Task<QImage> loadAvatarPicture(QNetworkAccessManager& network, QString address) {
  const QUrl url(address);
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) co_return QImage();
  QNetworkRequest request(url);
  request.setTransferTimeout(kTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QPointer<QNetworkReply> reply = network.get(request);
  // More than the limit is refused as it arrives, not after it was all held.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (reply && (received > kMaxBytes || total > kMaxBytes)) reply->abort();
  });
  co_await qCoro(reply.data()).waitForFinished();
  if (!reply) co_return QImage();
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    common::debugLog("account", QStringLiteral("avatar picture not loaded from %1: %2").arg(address, reply->errorString()));
    co_return QImage();
  }
  const QByteArray bytes = reply->readAll();
  QFuture<QImage> decoding = QtConcurrent::run(&decodeAvatar, bytes, address);
  co_return co_await decoding;
}

}  // namespace app
