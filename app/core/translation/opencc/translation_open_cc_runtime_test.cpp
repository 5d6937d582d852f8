// The converter with the real opencc program and the runtime folder scripts/bootstrap builds; the
// faults a real converter cannot be made to show (exit codes, hangs, odd output) use small scripts.
#include "app/core/translation/opencc/translation_open_cc_runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "app/core/translation/opencc/open_cc_library.h"
#include "app/core/translation/opencc/open_cc_runtime_files.h"
#include "app/core/translation/opencc/open_cc_runtime_slot.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using Direction = OpenCcConversionDirection;
using namespace std::chrono_literals;

QString realRuntimeFolder() { return qEnvironmentVariable("TOLVANE_BIN_DIR") + QStringLiteral("/translation_runtime"); }

QString errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const OpenCcConversionError& error) {
    return QString::fromUtf8(error.what());
  }
  return QStringLiteral("(no error)");
}

QString convert(TranslationOpenCcConverter& converter, const QString& text, Direction direction,
                OpenCcCancellationCheck check = {}) {
  return common::waitForTask(converter.convert(text, direction, std::move(check)));
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A runtime folder at `root` whose converter is the given shell script.
void writeScriptRuntime(const QString& root, const QByteArray& script) {
  for (const QString& file : openCcRuntimeFiles()) writeFile(QDir(root).filePath(file), {});
  writeFile(QDir(root).filePath(QStringLiteral("bin/opencc")), "#!/bin/sh\n" + script, true);
}

void copyRealRuntime(const QString& root) {
  for (const QString& file : openCcRuntimeFiles()) {
    const QString target = QDir(root).filePath(file);
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::copy(QDir(realRuntimeFolder()).filePath(file), target)) << file.toStdString();
  }
}

class RealOpenCcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TranslationOpenCcRuntime::runtimeRoot(realRuntimeFolder()))
        << "no OpenCC runtime in " << realRuntimeFolder().toStdString() << ": run scripts/bootstrap";
    runtime_ = TranslationOpenCcRuntime::load(realRuntimeFolder());
  }
  std::shared_ptr<TranslationOpenCcRuntime> runtime_;
};

TEST_F(RealOpenCcTest, ConvertsBothWaysAndKeepsTheCallersLineBreaks) {
  struct Case {
    QString text;
    Direction direction;
    QString expected;
  };
  const std::vector<Case> cases{
      {QStringLiteral("软件"), Direction::simplifiedToTraditional, QStringLiteral("軟體")},
      {QStringLiteral("軟體"), Direction::traditionalToSimplified, QStringLiteral("软件")},
      {QStringLiteral("鼠标\n网络"), Direction::simplifiedToTraditional, QStringLiteral("滑鼠\n網路")},
      {QStringLiteral("滑鼠\n網路\n"), Direction::traditionalToSimplified, QStringLiteral("鼠标\n网络")},
      {QString(), Direction::traditionalToSimplified, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(*runtime_, c.text, c.direction), c.expected) << c.text.toStdString();
}

TEST_F(RealOpenCcTest, ConvertsOneMegabyteWithoutStallingOnFullPipes) {
  const QString line = QStringLiteral("这个软件的网络设置很简单。\n");
  const QString text = line.repeated(1'000'000 / line.toUtf8().size() + 1);
  ASSERT_GE(text.toUtf8().size(), 1'000'000);
  const QString converted = convert(*runtime_, text, Direction::simplifiedToTraditional);
  EXPECT_EQ(converted.size(), text.size() - 1);
  EXPECT_TRUE(converted.startsWith(QStringLiteral("這個軟體的網路設定很簡單。\n")));
  EXPECT_EQ(convert(*runtime_, converted, Direction::traditionalToSimplified), text.chopped(1));
}

// The text converts in this process, in pieces side by side: the result is the folder's own
// program's, to the character.
TEST_F(RealOpenCcTest, ConvertsInPiecesExactlyAsTheFoldersProgramDoes) {
  const QStringList lines{QStringLiteral("这个软件的网络设置很简单。"), QStringLiteral("打印机和鼠标都连接好了，请检查内存。"),
                          QStringLiteral("信息安全很重要"), QString(), QStringLiteral("数据库服务器 v2.1 已经更新")};
  QString text;
  for (int i = 0; text.toUtf8().size() < 200'000; ++i) text += lines[i % lines.size()].repeated(1 + i % 3) + QLatin1Char('\n');
  text += QStringLiteral("最后一行没有换行");
  QProcess program;
  program.setWorkingDirectory(runtime_->root());
  program.start(runtime_->executable(),
                {QStringLiteral("-c"), QDir(runtime_->root()).filePath(QStringLiteral("share/opencc/s2twp.json"))});
  ASSERT_TRUE(program.waitForStarted());
  program.write((text + QLatin1Char('\n')).toUtf8());
  program.closeWriteChannel();
  ASSERT_TRUE(program.waitForFinished(60'000));
  const QString expected = withoutOneTrailingLineBreak(QString::fromUtf8(program.readAllStandardOutput()));
  ASSERT_TRUE(expected.startsWith(QStringLiteral("這個軟體的網路設定很簡單。\n")));
  EXPECT_EQ(convert(*runtime_, text, Direction::simplifiedToTraditional), expected);
  EXPECT_GT(OpenCcLibrary::piecesAtLineBreaks(text.toStdString(), 8).size(), 1u);
  OpenCcLibrary library;
  EXPECT_EQ(library.convert(QDir(runtime_->root()).filePath(QStringLiteral("share/opencc/tw2sp.json")), "軟體"), "软件")
      << "the library reads the folder's dictionaries, so no program ran";
}

TEST_F(RealOpenCcTest, CancellationBeforeOrAfterTheProcessFails) {
  EXPECT_EQ(errorOf([&] { convert(*runtime_, QStringLiteral("软件"), Direction::simplifiedToTraditional, [] { return true; }); }),
            QStringLiteral("translationCancelled"));
  int checks = 0;
  EXPECT_EQ(errorOf([&] {
              convert(*runtime_, QStringLiteral("软件"), Direction::simplifiedToTraditional, [&] { return ++checks > 1; });
            }),
            QStringLiteral("translationCancelled"));
  EXPECT_EQ(checks, 2);
}

TEST(OpenCcLibraryTest, PiecesEndAfterLineBreaksAndMakeUpTheText) {
  struct Case {
    std::string text;
    std::size_t count;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases{
      {"", 4, {}},
      {"no line break at all", 4, {"no line break at all"}},
      {"a\nb\nc\nd\n", 1, {"a\nb\nc\nd\n"}},
      {"a\nb\nc\nd\n", 2, {"a\nb\nc\n", "d\n"}},
      {"aaaa\nb\nc", 3, {"aaaa\n", "b\nc"}},  // the rest is no longer than a third
      {"a\n\n\n\n", 8, {"a\n", "\n", "\n", "\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenCcLibrary::piecesAtLineBreaks(c.text, c.count), c.pieces) << c.text << " " << c.count;
}

TEST(OpenCcRuntimeFolderTest, FindsTheRootInTheFolderOrOneLevelDownOnly) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("translation_runtime"));
  EXPECT_EQ(errorOf([&] { TranslationOpenCcRuntime::load(folder); }), QStringLiteral("translationOpenCcNotReleased"));

  QDir().mkpath(folder);
  copyRealRuntime(folder + QStringLiteral("/a/opencc-1.4.2"));
  EXPECT_EQ(errorOf([&] { TranslationOpenCcRuntime::load(folder); }),
            QStringLiteral("translationOpenCcRuntimeFilesMissing"));

  copyRealRuntime(folder + QStringLiteral("/b"));
  const auto runtime = TranslationOpenCcRuntime::load(folder);
  EXPECT_EQ(runtime->root(), QDir(folder).filePath(QStringLiteral("b")));
  EXPECT_EQ(runtime->executable(), QDir(folder).filePath(QStringLiteral("b/bin/opencc")));
  EXPECT_EQ(convert(*runtime, QStringLiteral("软件"), Direction::simplifiedToTraditional), QStringLiteral("軟體"));

  // A dictionary missing from the only root; a configuration removed after the load.
  QFile::remove(QDir(folder).filePath(QStringLiteral("b/share/opencc/TSCharactersExt.ocd2")));
  EXPECT_EQ(errorOf([&] { TranslationOpenCcRuntime::load(folder); }),
            QStringLiteral("translationOpenCcRuntimeFilesMissing"));
  QFile::remove(QDir(folder).filePath(QStringLiteral("b/share/opencc/s2twp.json")));
  EXPECT_EQ(errorOf([&] { convert(*runtime, QStringLiteral("软件"), Direction::simplifiedToTraditional); }),
            QStringLiteral("translationOpenCcRuntimeFilesMissing"));
}

TEST(OpenCcRuntimeFolderTest, SlotRetriesAFailedSearchAndKeepsAFoundRuntime) {
  QTemporaryDir dir;
  OpenCcRuntimeSlot slot(dir.filePath(QStringLiteral("translation_runtime")));
  EXPECT_EQ(errorOf([&] { slot.ensure(); }), QStringLiteral("translationOpenCcNotReleased"));
  copyRealRuntime(dir.filePath(QStringLiteral("translation_runtime")));
  const auto first = slot.ensure();
  EXPECT_EQ(slot.ensure(), first);
}

TEST(OpenCcScriptedConverterTest, ReportsFailuresTimeOutsAndOddOutput) {
  struct Case {
    const char* name;
    QByteArray script;
    QString result;  // the converted text, or the error
  };
  const std::vector<Case> cases{
      {"exit code with a message", "cat >/dev/null; echo '  dictionary broken  ' >&2; exit 1\n",
       QStringLiteral("translationOpenCcFailed:dictionary broken")},
      {"exit code without a message", "cat >/dev/null; exit 3\n", QStringLiteral("translationOpenCcFailed")},
      {"hang", "exec sleep 30\n", QStringLiteral("translationOpenCcTimedOut")},
      {"output ending in CR LF", "cat >/dev/null; printf 'x\\r\\n'\n", QStringLiteral("x")},
      {"output ending in two LF", "cat >/dev/null; printf 'x\\n\\n'\n", QStringLiteral("x\n")},
      {"input as received", "cat\n", QStringLiteral("a\nb")},
      {"output not UTF-8", "cat >/dev/null; printf '\\377\\n'\n",
       QStringLiteral("translationOpenCcFailed:the converter's output is not valid UTF-8")},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    writeScriptRuntime(dir.path(), c.script);
    TranslationOpenCcRuntime runtime(dir.path(), 300ms);
    QString result;
    try {
      result = convert(runtime, QStringLiteral("a\nb"), Direction::traditionalToSimplified);
    } catch (const OpenCcConversionError& error) {
      result = QString::fromUtf8(error.what());
    }
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(OpenCcScriptedConverterTest, AConverterPastItsTimeIsReapedByTheEventLoop) {
  QTemporaryDir dir;
  writeScriptRuntime(dir.path(), "echo $$ > \"$PWD/pid\"; exec sleep 30\n");
  TranslationOpenCcRuntime runtime(dir.path(), 300ms);
  EXPECT_EQ(errorOf([&] { convert(runtime, QStringLiteral("x"), Direction::simplifiedToTraditional); }),
            "translationOpenCcTimedOut");
  QFile pidFile(dir.filePath(QStringLiteral("pid")));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pidFile.readAll().trimmed());
  // The failure came back without waiting for the killed converter; the loop reaps it afterwards.
  for (int turn = 0; turn < 1000 && QFileInfo::exists(proc); ++turn) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_FALSE(QFileInfo::exists(proc)) << "the converter is reaped, not left behind";
}

TEST(OpenCcScriptedConverterTest, EmptyTextStartsNoProcess) {
  QTemporaryDir dir;
  writeScriptRuntime(dir.path(), "touch \"$PWD/started\"\n");
  TranslationOpenCcRuntime runtime(dir.path());
  EXPECT_EQ(convert(runtime, QString(), Direction::simplifiedToTraditional), QString());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("started"))));
  convert(runtime, QStringLiteral("x"), Direction::simplifiedToTraditional);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("started")))) << "runs in the root";
}

}  // namespace
}  // namespace app
