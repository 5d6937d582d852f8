#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QDir>
#include <QTemporaryDir>

#include <map>

#include <sys/stat.h>

#include "app/core/chat/reply/ai_reply_image_actions.h"
#include "common/private_temp.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

// Answers each path with canned bytes on this thread's event loop, which runs while a test
// waits for `prepare`.
class CannedHttpServer {
 public:
  CannedHttpServer() {
    server_.setHandler([this](const HttpRequest& request) {
      const auto found = replies_.find(request.target);
      return found != replies_.end() ? found->second : HttpReply{.status = 404, .reason = "Not Found"};
    });
  }
  QString url(const QString& path) const { return server_.url(path); }
  void body(const QString& path, const QByteArray& bytes, const QByteArray& type, bool declareLength = true) {
    HttpReply reply{.headers = {{"Content-Type", type}}, .reason = "OK"};
    if (declareLength)
      reply.body = bytes;
    else
      reply.pieces = {bytes};  // the body ends where the connection does
    replies_[path.toUtf8()] = reply;
  }
  void redirect(const QString& path, const QByteArray& location) {
    replies_[path.toUtf8()] = HttpReply{.status = 302, .headers = {{"Location", location}}, .reason = "Found"};
  }
  int requests() const { return static_cast<int>(server_.requests().size()); }

 private:
  std::map<QByteArray, HttpReply> replies_;
  LoopbackHttpServer server_;
};

QByteArray encoded(const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

ToolInput webImage(const QString& url) {
  ToolInput input;
  input.assetId = QStringLiteral("web-1");
  input.kind = ToolInputKind::screenshot;
  input.path = url;
  input.revision = 4;
  return input;
}

class AiReplyImageActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + QStringLiteral("/private");
    ASSERT_TRUE(common::ensurePrivateDir(folder));
  }
  AiReplyImageActions actions(bool allowLoopback) const {
    AiReplyImageActionsOptions options;
    options.addressRules.allowLoopback = allowLoopback;
    options.folder = folder;
    return AiReplyImageActions(options);
  }
  QString failureOf(const AiReplyImageActions& subject, const ToolInput& input) {
    try {
      common::waitForTask(subject.prepare(input));
    } catch (const AiReplyImageError& error) {
      return error.message();
    }
    return QStringLiteral("prepared");
  }

  QTemporaryDir dir;
  QString folder;
  CannedHttpServer server;
};

TEST_F(AiReplyImageActionsTest, LocalFilesComeBackUnchangedOrFailWhenGone) {
  const QString path = dir.path() + QStringLiteral("/local.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encoded("PNG", 2, 2));
  file.close();
  ToolInput input = webImage(path);
  const ToolInput prepared = common::waitForTask(actions(false).prepare(input));
  EXPECT_EQ(prepared.path, path);
  EXPECT_EQ(prepared.revision, 4);
  QFile::remove(path);
  EXPECT_EQ(failureOf(actions(false), input), QStringLiteral("图片文件已不存在：") + path);
  EXPECT_EQ(failureOf(actions(false), webImage(QStringLiteral("C:\\pics\\a.png"))), QStringLiteral("图片文件已不存在：C:\\pics\\a.png"));
}

TEST_F(AiReplyImageActionsTest, DownloadsAreBoundedAndMustDecode) {
  const QByteArray png = encoded("PNG", 3, 2);
  QByteArray exact = png;
  exact.append(AiReplyImageActions::kMaxDownloadBytes - png.size(), '\0');  // decoders stop at the image's end
  server.body(QStringLiteral("/exact.png"), exact, "image/png");
  server.body(QStringLiteral("/over.png"), exact + 'x', "image/png", false);
  server.body(QStringLiteral("/declared-over.png"), exact + 'x', "image/png");
  server.body(QStringLiteral("/page.png"), "<!doctype html><html><body>not an image</body></html>", "text/html");
  const auto subject = actions(true);

  const ToolInput prepared = common::waitForTask(subject.prepare(webImage(server.url(QStringLiteral("/exact.png")))));
  EXPECT_EQ(prepared.width, 3);
  const QString tooLarge = QStringLiteral("图片超过 30MB，请先缩小图片");
  EXPECT_EQ(failureOf(subject, webImage(server.url(QStringLiteral("/over.png")))), tooLarge);
  EXPECT_EQ(failureOf(subject, webImage(server.url(QStringLiteral("/declared-over.png")))), tooLarge);
  EXPECT_EQ(failureOf(subject, webImage(server.url(QStringLiteral("/page.png")))), QStringLiteral("回复中的图片无法解码"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "failures leave no file";
}

TEST_F(AiReplyImageActionsTest, AJpegBecomesAPrivatePngWithTheNextRevision) {
  server.body(QStringLiteral("/photo.jpg"), encoded("JPEG", 40, 30), "image/jpeg");
  server.redirect(QStringLiteral("/moved"), server.url(QStringLiteral("/photo.jpg")).toLatin1());
  const ToolInput prepared = common::waitForTask(actions(true).prepare(webImage(server.url(QStringLiteral("/moved")))));
  EXPECT_EQ(prepared.assetId, QStringLiteral("web-1"));
  EXPECT_EQ(prepared.kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(prepared.revision, 5);
  EXPECT_EQ(prepared.width, 40);
  EXPECT_EQ(prepared.height, 30);
  const QFileInfo file(prepared.path);
  EXPECT_EQ(file.absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("quorvel_reply_")));
  EXPECT_EQ(QImage(prepared.path).format() != QImage::Format_Invalid, true);
  QImageReader reader(prepared.path);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(prepared.path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AiReplyImageActionsTest, LoopbackPrivateAndNonWebTargetsAreRefused) {
  server.body(QStringLiteral("/photo.png"), encoded("PNG", 2, 2), "image/png");
  server.redirect(QStringLiteral("/to-private"), "http://192.168.1.20/photo.png");
  server.redirect(QStringLiteral("/to-file"), "file:///etc/passwd");
  server.redirect(QStringLiteral("/loop"), "/loop");
  const QString refused = QStringLiteral("图片地址指向本机或内网，已拒绝下载");

  EXPECT_EQ(failureOf(actions(false), webImage(server.url(QStringLiteral("/photo.png")))), refused);
  EXPECT_EQ(server.requests(), 0) << "a refused host is never contacted";
  EXPECT_EQ(failureOf(actions(true), webImage(server.url(QStringLiteral("/to-private")))), refused);
  EXPECT_EQ(failureOf(actions(true), webImage(server.url(QStringLiteral("/to-file")))),
            QStringLiteral("图片地址的跳转不是 http 或 https 网址，已拒绝下载"));
  EXPECT_EQ(failureOf(actions(true), webImage(server.url(QStringLiteral("/loop")))),
            QStringLiteral("图片地址跳转次数过多，已停止下载"));
  EXPECT_EQ(failureOf(actions(true), webImage(QStringLiteral("http://10.0.0.8/a.png"))), refused);
  EXPECT_EQ(failureOf(actions(true), webImage(QStringLiteral("http://[::ffff:10.0.0.8]/a.png"))), refused);
  EXPECT_EQ(failureOf(actions(true), webImage(QStringLiteral("http://[fd00::1]/a.png"))), refused);
  EXPECT_EQ(failureOf(actions(true), webImage(QStringLiteral("http://169.254.169.254/latest"))), refused);
}

}  // namespace
}  // namespace app
