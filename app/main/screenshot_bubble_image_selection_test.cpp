// Picking an image from the screenshot bubble: real files, the real input file rule and the real file
// selector answering from a script instead of showing its dialog.
#include "app/main/screenshot_bubble_image_selection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/log_capture.h"
#include "common/wait_for_task.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {
namespace {

class BubbleImageSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.setAnswererForTesting([this](const platform::FileDialogRequest& request) {
      requests.push_back(request);
      return answer;
    });
  }
  void TearDown() override {
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QString writeImage(const QString& name, QSize size, const char* format) {
    const QString path = dir.filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  void select() {
    ScreenshotBubbleImageSelection selection;
    selection.files = &files;
    selection.inputRule = rule;
    selection.open = [this](ToolInput input) -> QCoro::Task<void> {
      opened.push_back(std::move(input));
      co_return;
    };
    selection.clock = &clock;
    common::waitForTask(selectImageFromScreenshotBubble(std::move(selection)));
  }
  bool allowed(const QString& path) const {
    try {
      return rule->vet(path).has_value();
    } catch (const InputFileRefused&) {
      return false;
    }
  }
  bool logged(const QString& text) const {
    return std::any_of(log.lines.begin(), log.lines.end(), [&](const QString& l) { return l.contains(text); });
  }

  common::LogCapture log;
  QTemporaryDir dir;
  platform::FileSelector files{nullptr};
  QStringList answer;
  std::vector<platform::FileDialogRequest> requests;
  std::shared_ptr<InputFileRule> rule = std::make_shared<InputFileRule>(std::vector<QString>{});
  common::ManualClock clock{1'765'000'000'123'456};
  std::vector<ToolInput> opened;
};

TEST_F(BubbleImageSelectionTest, AChosenImageIsAllowedAndOpenedAsAnUpload) {
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"shot.png", "PNG"}, {"photo.jpg", "JPG"}, {"plain.bmp", "BMP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    answer = {writeImage(QString::fromLatin1(c.name), QSize(37, 21), c.format)};
    ASSERT_FALSE(allowed(answer.front())) << "nothing allows the file before it is chosen";
    select();
    ASSERT_EQ(opened.size(), 1u);
    const ToolInput& input = opened.front();
    EXPECT_EQ(input.assetId, QStringLiteral("upload-1765000000123456"));
    EXPECT_EQ(input.kind, ToolInputKind::uploadedImage);
    EXPECT_EQ(input.path, answer.front());
    EXPECT_EQ(input.revision, 1'765'000'000'123'456);
    EXPECT_EQ(input.width, 37);
    EXPECT_EQ(input.height, 21);
    EXPECT_TRUE(allowed(answer.front())) << "the tool reads the chosen file back through the main window";
  }
  ASSERT_FALSE(requests.empty());
  const platform::FileDialogRequest& request = requests.front();
  EXPECT_EQ(request.kind, platform::FileDialogKind::OpenFile);
  ASSERT_EQ(request.filters.size(), 1);
  EXPECT_EQ(request.filters.front().label, QStringLiteral("图片"));
  EXPECT_EQ(request.filters.front().extensions, (QStringList{"png", "jpg", "jpeg", "webp", "bmp"}));
}

TEST_F(BubbleImageSelectionTest, CancelOrAFileThatIsNoImageOpensNothing) {
  answer = {};
  select();
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(logged("could not be decoded"));

  answer = {writeFile(QStringLiteral("notes.png"), "these are notes, not pixels")};
  // Refused with the notice the bubble shows, as the OCR tab does for its own pick.
  try {
    select();
    ADD_FAILURE() << "a file that is no image must be refused";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), QString::fromLatin1(kBubbleImageRefused));
    EXPECT_EQ(e.message(), QStringLiteral("图片无法解码：") + answer.front());
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(logged("[screenshot-bubble] selected image could not be decoded"));
  EXPECT_FALSE(allowed(answer.front())) << "a refused file does not widen what messages may read";
}

TEST_F(BubbleImageSelectionTest, AFileThatCannotBeReadFailsWithItsPath) {
  // A FIFO would block a plain open for ever; a link to /dev/zero would never end.
  const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString device = dir.filePath(QStringLiteral("zero.png"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
  for (const QString& path : {dir.filePath(QStringLiteral("vanished.png")), fifo, device}) {
    SCOPED_TRACE(path.toStdString());
    answer = {path};
    try {
      select();
      ADD_FAILURE() << "an unreadable file must fail";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), QString::fromLatin1(kBubbleImageRefused));
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("图片无法读取："))) << e.what();
      EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(allowed(path));
  }
}

}  // namespace
}  // namespace app
