#include "host/native_trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

namespace host {
namespace {

// Points the private temp folder at a fresh runtime folder of this test.
class NativeTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }
  QStringList lines() const {
    QFile file(nativeTracePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QTemporaryDir runtime;
};

TEST_F(NativeTraceTest, AppendsOneLinePerCallInOrder) {
  ASSERT_TRUE(nativeTracePath().startsWith(runtime.path()));
  EXPECT_TRUE(nativeTracePath().endsWith(QStringLiteral("/tolvane-native-trace.log")));
  writeNativeTrace("method=initializeTray");
  writeNativeTrace(QStringLiteral("tray=57603 ü"));
  const QStringList written = lines();
  ASSERT_EQ(written.size(), 2);
  const QRegularExpression shape(QStringLiteral("^(\\d+) pid=(\\d+) (.*)$"));
  const auto first = shape.match(written[0]);
  const auto second = shape.match(written[1]);
  ASSERT_TRUE(first.hasMatch() && second.hasMatch());
  EXPECT_EQ(first.captured(2).toInt(), ::getpid());
  EXPECT_EQ(first.captured(3), QStringLiteral("method=initializeTray"));
  EXPECT_EQ(second.captured(3), QStringLiteral("tray=57603 ü"));
  EXPECT_LE(first.captured(1).toLongLong(), second.captured(1).toLongLong());
  EXPECT_EQ(QFile::permissions(nativeTracePath()) & (QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(NativeTraceTest, NeverWritesThroughALink) {
  const QString path = nativeTracePath();
  const QString target = runtime.filePath(QStringLiteral("elsewhere.txt"));
  ASSERT_TRUE(QFile::link(target, path));
  writeNativeTrace("method=exitApp");
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(NativeTraceTest, AnUnusableFolderLosesTheLineQuietly) {
  const QString folder = QFileInfo(nativeTracePath()).absolutePath();
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther);
  EXPECT_TRUE(nativeTracePath().isEmpty());
  writeNativeTrace("method=exitApp");
}

}  // namespace
}  // namespace host
