#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace platform {

struct UrlLaunchResult {
  bool ok = false;
  QString error;
};

// Opens links with the desktop's handler (QDesktopServices, xdg-open on X11). Only http,
// https, mailto and file URLs are accepted; anything else could run a handler the user never
// meant to start, so it is refused with an error.
class UrlLauncher : public QObject {
  Q_OBJECT

 public:
  explicit UrlLauncher(QObject* parent = nullptr);

  static bool isAllowed(const QUrl& url);
  UrlLaunchResult launch(const QUrl& url);
};

}  // namespace platform
