#include "app/core/chat/reply/windows_file_uri.h"

#include <QRegularExpression>
#include <QUrl>

namespace app {

namespace {

bool hasDrive(const QString& path) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
  return drive.match(path).hasMatch();
}

}  // namespace

QString fileUriOfWindowsPath(const QString& path) {
  QString slashed = path;
  slashed.replace(u'\\', u'/');
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  if (slashed.startsWith(QStringLiteral("//"))) {
    const qsizetype hostEnd = slashed.indexOf(u'/', 2);
    url.setHost(slashed.mid(2, hostEnd < 0 ? -1 : hostEnd - 2));
    url.setPath(hostEnd < 0 ? QStringLiteral("/") : slashed.mid(hostEnd));
  } else {
    url.setPath(hasDrive(slashed) ? u'/' + slashed : slashed);
  }
  return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> windowsPathOfFileUri(const QString& uri) {
  const QUrl url(uri, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) return std::nullopt;
  QString path = url.path(QUrl::FullyDecoded);
  if (!url.host().isEmpty()) {
    path = QStringLiteral("//") + url.host() + path;
    path.replace(u'/', u'\\');
    return path;
  }
  if (path.startsWith(u'/') && hasDrive(path.mid(1))) {
    path = path.mid(1);
    path.replace(u'/', u'\\');
    return path;
  }
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace app
