#include "platform/plugins/url_launcher/url_launcher.h"

#include <QDesktopServices>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Stands in for the desktop's handler so no browser starts.
class Receiver : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { opened.append(url); }

 public:
  QList<QUrl> opened;
};

TEST(UrlLauncher, OpensOnlyTheAllowedSchemes) {
  static int argc = 1;
  static char name[] = "url_launcher_test";
  static char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  Receiver receiver;
  for (const char* scheme : {"http", "https", "mailto", "javascript", "ftp", "smb", "x-custom"}) {
    QDesktopServices::setUrlHandler(scheme, &receiver, "open");
  }
  UrlLauncher launcher;

  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.com/a?b=c", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"javascript:alert(1)", false},
      {"ftp://example.com/file", false},
      {"smb://server/share", false},
      {"x-custom:payload", false},
      {"https://", false},
      {"relative/path", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    receiver.opened.clear();
    const UrlLaunchResult result = launcher.launch(QUrl(c.url));
    EXPECT_EQ(result.ok, c.opened) << result.error.toStdString();
    EXPECT_EQ(receiver.opened.size(), c.opened ? 1 : 0);
    if (!c.opened) {
      EXPECT_TRUE(result.error.contains("refused"));
    }
  }
  EXPECT_TRUE(UrlLauncher::isAllowed(QUrl::fromLocalFile("/tmp/a b.png")));
  for (const char* scheme : {"http", "https", "mailto", "javascript", "ftp", "smb", "x-custom"}) {
    QDesktopServices::unsetUrlHandler(scheme);
  }
}

}  // namespace
}  // namespace platform

#include "url_launcher_test.moc"
