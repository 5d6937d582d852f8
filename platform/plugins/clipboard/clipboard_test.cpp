// Runs on the test display; the other side of every round trip is the xclip command.
#include "platform/plugins/clipboard/clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "clipboard_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// xclip reads from us, so this process must keep answering selection requests meanwhile. The read
// ends when xclip has its answer; on a busy display that takes as long as the display needs, so
// only a hung xclip is given up on (and reported, rather than read as an empty clipboard).
struct XclipOutput {
  bool finished = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray error;
};

XclipOutput runXclipRead(const QString& target) {
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
  QElapsedTimer timer;
  timer.start();
  while (!xclip.waitForFinished(10) && timer.elapsed() < 60000) QCoreApplication::processEvents();
  const bool finished = xclip.state() == QProcess::NotRunning;
  return {finished, finished ? xclip.exitCode() : -1, xclip.readAllStandardOutput(), xclip.readAllStandardError()};
}

QByteArray xclipRead(const QString& target) {
  const XclipOutput read = runXclipRead(target);
  EXPECT_TRUE(read.finished) << "xclip did not answer within a minute";
  EXPECT_EQ(read.exitCode, 0) << read.error.toStdString();
  return read.out;
}

// For reads to be tried again: our ownership reaches the server only when Qt flushes, and a read
// that comes first is answered by the last owner (an xclip of an earlier test).
QByteArray xclipReadOnce(const QString& target) {
  const XclipOutput read = runXclipRead(target);
  return read.exitCode == 0 ? read.out : QByteArray();
}

void xclipWrite(const QString& target, const QByteArray& bytes) {
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-i"});
  xclip.write(bytes);
  xclip.closeWriteChannel();
  ASSERT_TRUE(xclip.waitForFinished(5000));  // xclip forks and keeps serving in the background
}

bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

QImage sampleImage() {
  QImage image(3, 2, QImage::Format_ARGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgba(10, 20, 30, 128),
                          qRgb(255, 255, 255), qRgb(0, 0, 0)};
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, colours[i]);
  return image;
}

QByteArray encodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage decode(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run inside scripts/test-session";
  }
  void TearDown() override { clipboard_.setText("");  }  // takes the selection back from any xclip
  Clipboard clipboard_;
};

TEST_F(ClipboardTest, TextBothWays) {
  const QString text = QString::fromUtf8("截图 ✓ \xF0\x9F\x98\x80\nline two");
  ASSERT_TRUE(clipboard_.setText(text));
  EXPECT_EQ(QString::fromUtf8(xclipRead("UTF8_STRING")), text);

  xclipWrite("UTF8_STRING", "from xclip ✓");
  EXPECT_TRUE(waitUntil([&] { return clipboard_.text() == QString("from xclip ✓"); })) << clipboard_.text()->toStdString();
}

TEST_F(ClipboardTest, PngBothWaysKeepsEveryPixel) {
  const QImage image = sampleImage();
  ASSERT_TRUE(clipboard_.setPng(encodePng(image)));
  EXPECT_TRUE(waitUntil([&] { return decode(xclipReadOnce("image/png")) == image; }));

  const QImage other = sampleImage().mirrored(true, false);
  xclipWrite("image/png", encodePng(other));
  std::optional<QByteArray> read;
  EXPECT_TRUE(waitUntil([&] { return (read = clipboard_.png()) && decode(*read) == other; }));
}

// The image is offered before its PNG exists: readers see "image/png" at once and get the bytes
// once they are made; bytes that never came fall back to an encode of the pixels, still a PNG.
TEST_F(ClipboardTest, PngOfferedBeforeItsBytesExistReachesReadersWhole) {
  const QImage image = sampleImage();
  QPromise<QByteArray> encoding;
  encoding.start();
  clipboard_.offerPng(image, encoding.future());
  EXPECT_TRUE(xclipRead("TARGETS").contains("image/png"));
  const QByteArray png = encodePng(image);
  std::thread encoder([&] {
    encoding.addResult(png);
    encoding.finish();
  });
  EXPECT_EQ(xclipRead("image/png"), png);
  encoder.join();
  EXPECT_EQ(clipboard_.png(), png);

  QPromise<QByteArray> failed;
  failed.start();
  failed.addResult(QByteArray());
  failed.finish();
  clipboard_.offerPng(image, failed.future());
  EXPECT_EQ(decode(xclipRead("image/png")), image);
}

TEST_F(ClipboardTest, HtmlTextAndPrivateFormatTravelTogether) {
  const QByteArray markdown = "**bold** and `code`";
  ClipboardContent content;
  content.text = "bold and code";
  content.html = "<b>bold</b> and <code>code</code>";
  content.custom[Clipboard::markdownMimeType()] = markdown;
  ASSERT_TRUE(clipboard_.write(content));

  EXPECT_EQ(xclipRead(Clipboard::markdownMimeType()), markdown);
  EXPECT_EQ(QString::fromUtf8(xclipRead("text/html")), *content.html);
  EXPECT_EQ(QString::fromUtf8(xclipRead("UTF8_STRING")), *content.text);
  EXPECT_EQ(clipboard_.data(Clipboard::markdownMimeType()), markdown);
  EXPECT_EQ(clipboard_.html(), content.html);
  EXPECT_EQ(clipboard_.png(), std::nullopt);
}

TEST_F(ClipboardTest, DamagedPngIsRefusedAndTheClipboardKept) {
  ASSERT_TRUE(clipboard_.setText("kept"));
  QByteArray truncated = encodePng(sampleImage());
  truncated.chop(20);
  const common::Expected<void> refused = clipboard_.setPng(truncated);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "unreadablePng");
  EXPECT_TRUE(refused.error().message.contains("PNG"));
  EXPECT_EQ(clipboard_.text(), QString("kept"));
}

}  // namespace
}  // namespace platform
