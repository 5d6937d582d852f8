#include "app/core/agent/tools/ai_agent_file_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <unistd.h>

#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace = root.filePath("workspace");
    outside = root.filePath("outside");
    QDir().mkpath(workspace);
    QDir().mkpath(outside);
    registry = AiAgentFileTools(AiAgentWorkspacePaths({workspace}))
                   .createRegistry(AiAgentCapabilityPreferences(Prefs([this] { return &store; })));
  }

  AiAgentToolResult call(const QString& name, Json arguments, AiAgentPermissionMode mode = AiAgentPermissionMode::full) {
    AiAgentToolExecutionContext context;
    context.permissionMode = mode;
    context.approve = [this](const AiAgentToolCall&, const AiAgentToolDefinition&) -> QCoro::Task<bool> {
      ++approvals;
      co_return approvalAnswer;
    };
    return waitForTask(registry->execute(AiAgentToolCall{"c", name, std::move(arguments)}, context));
  }
  QString in(const QString& name) const { return workspace + "/" + name; }

  QTemporaryDir root;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("preferences.json")};
  QString workspace;
  QString outside;
  std::unique_ptr<AiAgentToolRegistry> registry;
  int approvals = 0;
  bool approvalAnswer = false;
};

TEST_F(FileToolsTest, ListingStopsAtFiveHundredItems) {
  for (int count : {600, 500}) {
    const QString folder = in(QString("many%1").arg(count));
    for (int i = 0; i < count; ++i) writeBytes(folder + QString("/f%1.txt").arg(i), "x");
    const auto result = call("file.list", Json::object({{"path", folder.toStdString()}}));
    ASSERT_TRUE(result.ok) << result.content().toStdString();
    EXPECT_EQ((*result.data)["items"].size(), 500u);
    EXPECT_TRUE((*result.data)["truncated"].get<bool>());
  }
  QDir().mkpath(in("small/sub"));
  writeBytes(in("small/a.txt"), "abc");
  const auto small = call("file.list", Json::object({{"path", (in("small") + "/").toStdString()}}));
  EXPECT_FALSE((*small.data)["truncated"].get<bool>());
  for (const auto& item : (*small.data)["items"]) {
    if (item["name"] == "sub") {
      EXPECT_EQ(item["type"], "directory");
      EXPECT_TRUE(item["size"].is_null());
    } else {
      EXPECT_EQ(item["type"], "file");
      EXPECT_EQ(item["size"], 3);
    }
  }
  EXPECT_EQ(call("file.list", Json::object({{"path", in("small/a.txt").toStdString()}})).code, "notFound");
}

TEST_F(FileToolsTest, ReadingOutsideTheWorkspaceAsksEvenInSmartMode) {
  writeBytes(in("inside.txt"), "inside");
  writeBytes(outside + "/secret.txt", "secret");
  ASSERT_TRUE(QFile::link(outside, in("escape")));
  const QString viaDots = in("../outside/secret.txt");
  const QString viaLink = in("escape/secret.txt");
  EXPECT_TRUE(call("file.read", Json::object({{"path", in("inside.txt").toStdString()}}), AiAgentPermissionMode::smart).ok);
  EXPECT_EQ(approvals, 0);
  for (const QString& path : {outside + "/secret.txt", viaDots, viaLink}) {
    approvals = 0;
    const auto refused = call("file.read", Json::object({{"path", path.toStdString()}}), AiAgentPermissionMode::smart);
    EXPECT_EQ(refused.code, "permissionDenied") << path.toStdString();
    EXPECT_EQ(approvals, 1);
    EXPECT_EQ(call("file.list", Json::object({{"path", QFileInfo(path).path().toStdString()}}), AiAgentPermissionMode::smart).code,
              "permissionDenied");
  }
  approvalAnswer = true;
  const auto allowed = call("file.read", Json::object({{"path", viaLink.toStdString()}}), AiAgentPermissionMode::smart);
  EXPECT_EQ((*allowed.data)["content"], "secret");
  // Full mode never asks.
  approvals = 0;
  EXPECT_TRUE(call("file.read", Json::object({{"path", viaDots.toStdString()}})).ok);
  EXPECT_EQ(approvals, 0);
}

TEST_F(FileToolsTest, ReadIsBoundedOnCodePoints) {
  writeBytes(in("emoji.txt"), QString("ab😀cd").toUtf8());
  writeBytes(in("latin1.txt"), QByteArray("caf\xe9"));
  const auto read = [&](const char* file, Json maxChars) {
    Json arguments = Json::object({{"path", in(file).toStdString()}});
    if (!maxChars.is_null()) arguments["maxChars"] = maxChars;
    return call("file.read", arguments);
  };
  EXPECT_EQ((*read("emoji.txt", 3).data)["content"], "ab\n…（已截断）");  // never half a surrogate pair
  EXPECT_EQ((*read("emoji.txt", -5).data)["content"], "a\n…（已截断）");
  EXPECT_EQ((*read("emoji.txt", nullptr).data)["content"], "ab😀cd");
  EXPECT_FALSE((*read("emoji.txt", 5000000).data)["truncated"].get<bool>());
  EXPECT_EQ(read("emoji.txt", "100").code, "toolFailed");
  EXPECT_EQ(read("latin1.txt", nullptr).code, "toolFailed");
  EXPECT_EQ(read("none.txt", nullptr).code, "notFound");
  const auto blank = call("file.read", Json::object({{"path", "  "}}));
  EXPECT_EQ(blank.code, "toolFailed");
  EXPECT_TRUE(blank.error->contains("路径不能为空"));
}

TEST_F(FileToolsTest, WritesAndCopiesNeverOverwriteUnasked) {
  const QString target = in("deep/new/a.txt");
  const auto written = call("file.write", Json::object({{"path", target.toStdString()}, {"content", "héllo"}}));
  ASSERT_TRUE(written.ok) << written.content().toStdString();
  EXPECT_EQ((*written.data)["bytes"], 6);
  EXPECT_EQ(call("file.write", Json::object({{"path", target.toStdString()}, {"content", "x"}})).code, "alreadyExists");
  EXPECT_TRUE(call("file.write", Json::object({{"path", target.toStdString()}, {"content", 42}, {"overwrite", true}})).ok);
  EXPECT_EQ(readBytes(target), "42");

  writeBytes(in("src.txt"), "source");
  writeBytes(in("dst.txt"), "keep");
  const Json copy = Json::object({{"source", in("src.txt").toStdString()}, {"destination", in("dst.txt").toStdString()}});
  EXPECT_EQ(call("file.copy", copy).code, "alreadyExists");
  EXPECT_EQ(readBytes(in("dst.txt")), "keep");
  Json overwrite = copy;
  overwrite["overwrite"] = "true";  // only the literal true counts
  EXPECT_EQ(call("file.copy", overwrite).code, "alreadyExists");
  overwrite["overwrite"] = true;
  EXPECT_EQ((*call("file.copy", overwrite).data)["bytes"], 6);
  EXPECT_EQ(readBytes(in("dst.txt")), "source");
  EXPECT_EQ(QDir(workspace).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
  EXPECT_EQ(call("file.copy", Json::object({{"source", in("none").toStdString()}, {"destination", in("x").toStdString()}})).code,
            "notFound");
}

TEST_F(FileToolsTest, DeleteNeedsConfirmationAndRemovesLinksNotTargets) {
  EXPECT_EQ(call("file.delete", Json::object({{"path", in("missing").toStdString()}})).code, "confirmationRequired");
  EXPECT_EQ(call("file.delete", Json::object({{"path", in("missing").toStdString()}, {"confirm", true}})).code, "notFound");
  writeBytes(outside + "/kept.txt", "kept");
  ASSERT_TRUE(QFile::link(outside, in("link")));
  EXPECT_TRUE(call("file.delete", Json::object({{"path", in("link").toStdString()}, {"confirm", true}})).ok);
  EXPECT_FALSE(QFileInfo(in("link")).isSymLink());
  EXPECT_TRUE(QFile::exists(outside + "/kept.txt"));

  writeBytes(in("full/a.txt"), "a");
  EXPECT_EQ(call("file.delete", Json::object({{"path", in("full").toStdString()}, {"confirm", true}})).code, "toolFailed");
  const auto removed = call("file.delete", Json::object({{"path", in("full").toStdString()}, {"confirm", true}, {"recursive", true}}));
  EXPECT_TRUE(removed.ok);
  EXPECT_FALSE(QFileInfo::exists(in("full")));
  EXPECT_TRUE((*call("folder.create", Json::object({{"path", in("x/y/z").toStdString()}})).data)["created"].get<bool>());
  EXPECT_TRUE(QFileInfo(in("x/y/z")).isDir());
}

// A path the model gives relative is taken in the workspace, wherever the program was started.
TEST_F(FileToolsTest, RelativePathsResolveInTheWorkspace) {
  const QString previous = QDir::currentPath();
  QDir::setCurrent(outside);
  const auto written = call("file.write", Json::object({{"path", "notes/a.txt"}, {"content", "n"}}));
  const auto read = call("file.read", Json::object({{"path", "notes/a.txt"}}), AiAgentPermissionMode::smart);
  QDir::setCurrent(previous);
  EXPECT_EQ((*written.data)["path"], (workspace + "/notes/a.txt").toStdString());
  EXPECT_EQ(readBytes(workspace + "/notes/a.txt"), "n");
  EXPECT_FALSE(QFileInfo::exists(outside + "/notes/a.txt"));
  EXPECT_EQ((*read.data)["content"], "n");
  EXPECT_EQ(approvals, 0);
}

// A link in the workspace that flips between an inside and an outside file while it is read: what
// was opened is judged, so outside content never comes back unasked.
TEST_F(FileToolsTest, ALinkSwappedAfterTheCheckNeverLeaksTheOutsideFile) {
  writeBytes(in("inside.txt"), "inside");
  writeBytes(outside + "/secret.txt", "secret");
  const QByteArray link = QFile::encodeName(in("flip.txt"));
  const QByteArray staged = QFile::encodeName(in(".flip.tmp"));
  const QByteArray targets[] = {QFile::encodeName(in("inside.txt")), QFile::encodeName(outside + "/secret.txt")};
  ASSERT_EQ(::symlink(targets[0].constData(), link.constData()), 0);
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    for (int i = 0; !done; ++i) {
      ::unlink(staged.constData());
      if (::symlink(targets[i % 2].constData(), staged.constData()) == 0) ::rename(staged.constData(), link.constData());
    }
  });
  int leaked = 0;
  int readInside = 0;
  for (int i = 0; i < 400; ++i) {
    const auto result = call("file.read", Json::object({{"path", in("flip.txt").toStdString()}}), AiAgentPermissionMode::smart);
    if (result.ok && (*result.data)["content"] == "secret" && approvals == 0) ++leaked;
    if (result.ok && (*result.data)["content"] == "inside") ++readInside;
    approvals = 0;
  }
  done = true;
  flipper.join();
  EXPECT_EQ(leaked, 0);
  EXPECT_GT(readInside, 0) << "the inside file is still read";
}

}  // namespace
}  // namespace app
